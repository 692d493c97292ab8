#pragma once

// A TheoraPlayer-shaped video layer on libogg, libtheora and libyuv: a manager with decoding
// workers, clips that decode Ogg Theora videos ahead into BGRA/BGRX frames, and data sources.
// Sound tracks in the files are not played.

#include "platform/theoraplayer/TheoraDataSource.h"
#include "platform/theoraplayer/TheoraFileDataSource.h"
#include "platform/theoraplayer/TheoraMemoryFileDataSource.h"
#include "platform/theoraplayer/TheoraOutputMode.h"
#include "platform/theoraplayer/TheoraVideoClip.h"
#include "platform/theoraplayer/TheoraVideoFrame.h"
#include "platform/theoraplayer/TheoraVideoManager.h"
