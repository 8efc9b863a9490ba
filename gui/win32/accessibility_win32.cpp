#include "gui/win32/accessibility_win32.h"

// The property identifiers and the services' class are defined here, in this
// one translation unit (the import library of oleacc does not carry them).
#include <initguid.h>
#include <oleacc.h>

namespace dartlaunch::win32 {
namespace {

// The services, made once per thread and kept, on COM initialised for the
// thread's life (a window's thread keeps its apartment anyway); nullptr when
// they cannot be had.
IAccPropServices* Services() {
  thread_local IAccPropServices* services = nullptr;
  thread_local bool tried = false;
  if (!tried) {
    tried = true;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);  // or already initialised: either will do
    if (FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                                reinterpret_cast<void**>(&services)))) {
      services = nullptr;
    }
  }
  return services;
}

// Runs `use` with the services; false when they cannot be had or `use` fails.
template <typename Use>
bool WithServices(Use use) {
  IAccPropServices* services = Services();
  return services != nullptr && SUCCEEDED(use(*services));
}

bool SetString(HWND window, const MSAAPROPID& property, const std::wstring& text) {
  return WithServices([&](IAccPropServices& services) {
    return services.SetHwndPropStr(window, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, property,
                                   text.c_str());
  });
}

}  // namespace

bool SetAccessibleName(HWND window, const std::wstring& name) {
  return SetString(window, PROPID_ACC_NAME, name);
}

bool SetAccessibleDescription(HWND window, const std::wstring& description) {
  return SetString(window, PROPID_ACC_DESCRIPTION, description);
}

bool SetAccessibleRole(HWND window, long role) {
  return WithServices([&](IAccPropServices& services) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_I4;
    value.lVal = role;
    return services.SetHwndProp(window, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, PROPID_ACC_ROLE,
                                value);
  });
}

void ClearAccessibleProperties(HWND window) {
  MSAAPROPID properties[] = {PROPID_ACC_NAME, PROPID_ACC_DESCRIPTION, PROPID_ACC_ROLE};
  WithServices([&](IAccPropServices& services) {
    return services.ClearHwndProps(window, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, properties,
                                   static_cast<int>(sizeof properties / sizeof properties[0]));
  });
}

}  // namespace dartlaunch::win32
