// What a screen reader learns about a window through MSAA (oleacc), for the
// tests of the Win32 windows: the name and role of its client object.
#pragma once

#include <windows.h>
#include <oleacc.h>

#include <string>

#include "gui/win32/accessibility_win32.h"

namespace dartlaunch::test {

// IID_IAccessible. The import library of oleacc has a symbol of that name,
// but as a function's stub, not the GUID (reading it gives E_NOINTERFACE).
inline constexpr IID kIAccessible = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

struct MsaaReport {
  HRESULT result = E_FAIL;  // of AccessibleObjectFromWindow, then get_accName
  std::wstring name;
  std::wstring description;
  long role = -1;
};

inline MsaaReport AskMsaa(HWND window) {
  MsaaReport report;
  IAccessible* object = nullptr;
  report.result = AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), kIAccessible,
                                             reinterpret_cast<void**>(&object));
  if (FAILED(report.result)) return report;
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR text = nullptr;
  report.result = object->get_accName(self, &text);
  if (text) {
    report.name.assign(text, SysStringLen(text));
    SysFreeString(text);
    text = nullptr;
  }
  if (SUCCEEDED(object->get_accDescription(self, &text)) && text) {
    report.description.assign(text, SysStringLen(text));
    SysFreeString(text);
  }
  VARIANT role;
  VariantInit(&role);
  if (SUCCEEDED(object->get_accRole(self, &role)) && role.vt == VT_I4) report.role = role.lVal;
  object->Release();
  return report;
}

// Whether the accessibility property services take a name here: Windows'
// do; Wine's oleacc answers E_NOTIMPL, so under Wine what the programs set
// through them cannot be heard.
inline bool PropertyServicesWork() {
  HWND scratch = CreateWindowExW(0, L"BUTTON", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
  const bool works = win32::SetAccessibleName(scratch, L"probe");
  DestroyWindow(scratch);
  return works;
}

}  // namespace dartlaunch::test
