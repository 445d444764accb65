#include "tracking/EnterpriseAPI_RGB.h"

EnterpriseAPI_RGB* EnterpriseAPI_RGB::Ins = nullptr;
