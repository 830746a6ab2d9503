/*
 * Builds the port list from two sources merged by upper-cased name: the SERIALCOMM registry key
 * gives the names, then the present devices of the ports class fill in description, maker and
 * serial number. The registry pass must come first, because it inserts entries with empty details
 * and would wipe what the device pass had filled in. If one source cannot be opened, the other
 * still gives its ports.
 */
#include "systemports.h"
#include <QMap>
#include <qt_windows.h>
#include <setupapi.h>
#include <devguid.h>

namespace {
QString registryText(HKEY key, const wchar_t *name)
{
    wchar_t value[256];
    DWORD type = 0;
    // One character is held back, so at most 510 bytes arrive and the terminator set below lands
    // at index 255 at the furthest; registry text need not end in a zero.
    DWORD size = sizeof value - sizeof(wchar_t);
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE *>(value), &size) != ERROR_SUCCESS
        || type != REG_SZ)
        return {};
    value[size / sizeof(wchar_t)] = 0;
    return QString::fromWCharArray(value);
}

QString deviceProperty(HDEVINFO set, SP_DEVINFO_DATA &device, DWORD property)
{
    wchar_t value[256];
    if (!SetupDiGetDeviceRegistryPropertyW(set, &device, property, nullptr, reinterpret_cast<BYTE *>(value),
                                           sizeof value - sizeof(wchar_t), nullptr))
        return {};
    value[255] = 0;
    return QString::fromWCharArray(value);
}

// "USB\VID_0403&PID_6001\A10KXYZ1": a USB adapter's own serial number is
// the last part; a number made up by the system holds '&'.
QString serialNumberOf(HDEVINFO set, SP_DEVINFO_DATA &device)
{
    wchar_t id[512];
    if (!SetupDiGetDeviceInstanceIdW(set, &device, id, 511, nullptr))
        return {};
    const QString instance = QString::fromWCharArray(id);
    if (!instance.startsWith(QLatin1String("USB\\"), Qt::CaseInsensitive))
        return {};
    // In the example above the last part is "A10KXYZ1" and is returned; "5&2C7E&0&1" would give an
    // empty string.
    const QString last = instance.section(QLatin1Char('\\'), -1);
    return last.contains(QLatin1Char('&')) ? QString() : last;
}
} // namespace

QList<SystemPort> systemPorts()
{
    // Every port the system has a COM name for is listed under SERIALCOMM,
    // virtual ones included; the device manager's class knows the adapters.
    QMap<QString, SystemPort> byName;
    HKEY map = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE, &map)
        == ERROR_SUCCESS) {
        for (DWORD i = 0;; ++i) {
            wchar_t name[256];
            wchar_t value[256];
            // Both sizes are overwritten by the call, so they are set anew on each pass; the
            // name's counts characters, the value's counts bytes.
            DWORD nameSize = 255;
            DWORD valueSize = sizeof value - sizeof(wchar_t);
            DWORD type = 0;
            if (RegEnumValueW(map, i, name, &nameSize, nullptr, &type, reinterpret_cast<BYTE *>(value), &valueSize)
                != ERROR_SUCCESS)
                break;
            if (type != REG_SZ)
                continue;
            value[valueSize / sizeof(wchar_t)] = 0;
            const QString port = QString::fromWCharArray(value);
            byName.insert(port.toUpper(), SystemPort{port, {}, {}, {}});
        }
        RegCloseKey(map);
    }
    const HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (set != INVALID_HANDLE_VALUE) {
        SP_DEVINFO_DATA device{};
        device.cbSize = sizeof device;
        for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &device); ++i) {
            const HKEY key = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
            if (key == INVALID_HANDLE_VALUE)
                continue;
            const QString port = registryText(key, L"PortName");
            RegCloseKey(key);
            // The same class holds the printer ports.
            if (!port.startsWith(QLatin1String("COM"), Qt::CaseInsensitive))
                continue;
            // Finds the entry of the registry pass whatever the case of the name, or creates one
            // for a port SERIALCOMM did not list.
            SystemPort &p = byName[port.toUpper()];
            p.location = port;
            p.description = deviceProperty(set, device, SPDRP_DEVICEDESC);
            p.maker = deviceProperty(set, device, SPDRP_MFG);
            p.serialNumber = serialNumberOf(set, device);
        }
        SetupDiDestroyDeviceInfoList(set);
    }
    return byName.values();
}
