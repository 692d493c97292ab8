#pragma once

// The Win32 calls the engine is written against, as one include.

#include "platform/win32/Win32Types.h"
#include "platform/win32/Win32Window.h"
#include "platform/win32/Win32System.h"
