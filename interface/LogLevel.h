#pragma once
// How much a log message weighs for the file logger: only those at or above its save level are kept.
enum class LogLevel { LOG = 0, WARNING = 1, ERROR = 2 };
