// Identifiers of the library's resources.
#pragma once

#define IDR_TQCEXPLORERSERVICES 101
#define IDS_PROJNAME 100
