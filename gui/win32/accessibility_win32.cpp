#include "gui/win32/accessibility_win32.h"

#include <oleacc.h>

namespace dartlaunch::win32 {
namespace {

// The services' class and interface and the properties, as oleacc.h
// declares them; defined here because neither oleacc's import library nor
// any other carries them alone (defining all of oleacc.h's GUIDs here would
// clash with the import library's IID_IAccessible in programs that use both).
// The services come through COM alone, so the programs import ole32 only.
constexpr CLSID kAccPropServicesClass = {0xb5f8350b, 0x0548, 0x48b1, {0xa6, 0xee, 0x88, 0xbd, 0x00, 0xb4, 0xa5, 0xe7}};
constexpr IID kAccPropServicesInterface = {0x6e26e776, 0x04f0, 0x495d, {0x80, 0xe4, 0x33, 0x30, 0x35, 0x2e, 0x31, 0x69}};
constexpr MSAAPROPID kNameProperty = {0x608d3df8, 0x8128, 0x4aa7, {0xa4, 0x28, 0xf5, 0x5e, 0x49, 0x26, 0x72, 0x91}};
constexpr MSAAPROPID kDescriptionProperty = {0x4d48dfe4, 0xbd3f, 0x491f, {0xa6, 0x48, 0x49, 0x2d, 0x6f, 0x20, 0xc5, 0x88}};
constexpr MSAAPROPID kRoleProperty = {0xcb905ff2, 0x7bd1, 0x4c05, {0xb3, 0xc8, 0xe6, 0xc2, 0x41, 0x36, 0x4d, 0x70}};

// The services, made once per thread and kept, on COM initialised for the
// thread's life (a window's thread keeps its apartment anyway); nullptr when
// they cannot be had.
IAccPropServices* Services() {
  thread_local IAccPropServices* services = nullptr;
  thread_local bool tried = false;
  if (!tried) {
    tried = true;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);  // or already initialised: either will do
    if (FAILED(CoCreateInstance(kAccPropServicesClass, nullptr, CLSCTX_INPROC_SERVER, kAccPropServicesInterface,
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
  return SetString(window, kNameProperty, name);
}

bool SetAccessibleDescription(HWND window, const std::wstring& description) {
  return SetString(window, kDescriptionProperty, description);
}

bool SetAccessibleRole(HWND window, long role) {
  return WithServices([&](IAccPropServices& services) {
    VARIANT value{};
    value.vt = VT_I4;
    value.lVal = role;
    return services.SetHwndProp(window, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, kRoleProperty,
                                value);
  });
}

void ClearAccessibleProperties(HWND window) {
  MSAAPROPID properties[] = {kNameProperty, kDescriptionProperty, kRoleProperty};
  WithServices([&](IAccPropServices& services) {
    return services.ClearHwndProps(window, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, properties,
                                   static_cast<int>(sizeof properties / sizeof properties[0]));
  });
}

}  // namespace dartlaunch::win32
