#pragma once
// The operator console's voice commands: what the platform's speech service hears (`say`) and
// what the speech recogniser answers (`recognizer`), since nobody speaks to this machine.
namespace VoiceConsole {
void registerCommands();
}
