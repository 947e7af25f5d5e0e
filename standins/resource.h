// Identifiers of the stand-in library's resources.
#pragma once

#define IDR_STANDINWORKSPACE 101
#define IDR_STANDINCOMPONENT 102

// The list dialog every dialog component shows when run interactively.
#define IDD_LISTCHOICE 201
#define IDC_PROMPT 1001
#define IDC_ROWS 1002
#define IDC_CHECK 1003
