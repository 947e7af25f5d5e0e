// Entry point of every test executable: one single-threaded apartment, the
// library's module initialised as the DLL's entry routine would do it.
#include "server/custommodule.h"
#include "tqcexplorerservices.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    _Module.Init(g_objectMap, GetModuleHandleW(nullptr), &LIBID_TQCExplorerSvcs);
    const int result = RUN_ALL_TESTS();
    _Module.Term();
    CoUninitialize();
    return result;
}
