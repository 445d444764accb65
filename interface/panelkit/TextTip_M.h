#pragma once
// The tips' model: they keep no state of their own.
class TextTip_M {};
