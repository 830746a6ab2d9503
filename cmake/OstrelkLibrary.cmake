# Each folder is a static library that states what it links. A library's
# headers are reached as "<folder>/name.h" only by targets that link it: each
# library puts a folder of its own on the include path, holding one link to
# its sources, so an include across the layers that the links do not allow
# fails to compile.
#
# A CORE library is one below the window code: nothing it links, directly or
# through another library, may be Qt Widgets or Qt Gui, and none of its files
# may include their headers. Qt's include root is on every Qt target's path,
# so a <QtGui/...> include would compile in a core library without the link;
# the check reads the files too. A breach stops the configure step.
#
# Files for one system only end in _win (Windows) or _qt (the others, where
# Qt SerialPort is at hand): each build leaves out the other's.
function(ostrelk_library name)
  cmake_parse_arguments(ARG "CORE" "" "LIBS;PRIVATE_LIBS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  list(FILTER _sources EXCLUDE REGEX "/main\\.cpp$")
  if(WIN32)
    list(FILTER _sources EXCLUDE REGEX "_qt\\.(cpp|h)$")
  else()
    list(FILTER _sources EXCLUDE REGEX "_win\\.(cpp|h)$")
  endif()
  add_library(${name} STATIC ${_sources})
  get_filename_component(_folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(_inc ${CMAKE_BINARY_DIR}/include/${_folder})
  file(MAKE_DIRECTORY ${_inc})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${_inc}/${_folder} SYMBOLIC)
  target_include_directories(${name} PUBLIC ${_inc})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  target_compile_options(${name} PRIVATE -Wall -Wextra)
  if(ARG_CORE)
    set_property(GLOBAL APPEND PROPERTY OSTRELK_CORE_LIBRARIES ${name})
    set_property(TARGET ${name} PROPERTY OSTRELK_FOLDER ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
endfunction()

# What `target` links, directly and through the targets it links, as
# "a -> b -> c" chains, one per target reached, in `out`.
function(_ostrelk_link_closure target chain out)
  get_property(_seen GLOBAL PROPERTY _OSTRELK_SEEN)
  set(_found "")
  foreach(_prop LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
    get_target_property(_libs ${target} ${_prop})
    if(NOT _libs)
      continue()
    endif()
    # Generator expressions ($<LINK_ONLY:...> and the like) are searched for
    # names: a name that may be linked counts as linked.
    string(REGEX MATCHALL "[A-Za-z0-9_.+:-]+" _names "${_libs}")
    foreach(_lib IN LISTS _names)
      if(NOT TARGET ${_lib} OR _lib IN_LIST _seen)
        continue()
      endif()
      list(APPEND _seen ${_lib})
      set_property(GLOBAL PROPERTY _OSTRELK_SEEN ${_seen})
      list(APPEND _found "${chain} -> ${_lib}")
      _ostrelk_link_closure(${_lib} "${chain} -> ${_lib}" _deeper)
      list(APPEND _found ${_deeper})
      get_property(_seen GLOBAL PROPERTY _OSTRELK_SEEN)
    endforeach()
  endforeach()
  set(${out} ${_found} PARENT_SCOPE)
endfunction()

# Fails the configure step when a core library reaches Qt Widgets or Qt Gui,
# by a link or by an include.
function(ostrelk_check_core)
  get_property(_core GLOBAL PROPERTY OSTRELK_CORE_LIBRARIES)
  set(_widgets_libs Qt6::Widgets Qt6::Gui Qt::Widgets Qt::Gui Qt6::OpenGL Qt6::OpenGLWidgets)
  foreach(_lib IN LISTS _core)
    set_property(GLOBAL PROPERTY _OSTRELK_SEEN ${_lib})
    _ostrelk_link_closure(${_lib} ${_lib} _chains)
    foreach(_chain IN LISTS _chains)
      string(REGEX REPLACE ".* -> " "" _last "${_chain}")
      if(_last IN_LIST _widgets_libs)
        message(FATAL_ERROR "${_lib} is a core library and may not link ${_last}: ${_chain}. "
                "Widgets and whatever needs Qt Gui belong in src/ui or src/app.")
      endif()
    endforeach()
    get_target_property(_folder ${_lib} OSTRELK_FOLDER)
    file(GLOB _files ${_folder}/*.cpp ${_folder}/*.h)
    foreach(_file IN LISTS _files)
      file(STRINGS ${_file} _bad REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]Qt(Gui|Widgets|OpenGL|OpenGLWidgets)/")
      if(_bad)
        list(GET _bad 0 _line)
        string(STRIP "${_line}" _line)
        message(FATAL_ERROR "${_file} is in the core library ${_lib} and may not `${_line}`. "
                "Widgets and whatever needs Qt Gui belong in src/ui or src/app.")
      endif()
    endforeach()
  endforeach()
endfunction()
