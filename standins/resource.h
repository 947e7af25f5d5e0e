// Identifiers of the stand-in library's resources.
#pragma once

#define IDR_STANDINWORKSPACE 101
