// The crash-log writer: appends a plain-text report of a fault (segmentation fault, bus
// error, arithmetic fault, illegal instruction) to a log named after the main program.
// Only a program installs it (the standalone host); a plug-in never does, because a signal
// handler inside a host is the host's business.
#pragma once

#include <string>

// Installs the handler, on an alternate stack, for the program the process runs.
bool installCrashLog();
// The same for a given program path, which names the log (hosts that know their own path,
// and tests).
bool installCrashLogFor(const char* programPath);
// Puts the previous handlers back.
void uninstallCrashLog();
bool isCrashLogInstalled();

// The log's path; empty until installed.
const char* crashLogFileName();
// The program path with an extension of three or more characters replaced by "LOG";
// without one, ".LOG" is appended, so the log never is the program itself.
std::string crashLogNameFor(const char* programPath);

// Texts for the report's heading: module file name, application version and build.
void setCrashLogTexts(const char* moduleName, const char* version, const char* build);
