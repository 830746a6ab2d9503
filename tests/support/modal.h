#pragma once
#include <QWidget>
#include <functional>

// Acts on the modal window once it is up; the caller then enters exec().
void whenModal(std::function<void(QWidget *)> act);
