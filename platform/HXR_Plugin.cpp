#include "platform/HXR_Plugin.h"

#include "platform/HeadsetBackend.h"

bool HXR_Plugin::Hxr_GetFocusState() { return HeadsetBackend::current().focusState(); }
