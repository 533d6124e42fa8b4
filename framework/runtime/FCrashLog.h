// The crash-log writer: appends a plain-text report of a fault (segmentation fault, bus
// error, arithmetic fault, illegal instruction, abort) to a log named after the main program.
// It only writes that file; nothing is sent anywhere.
// Only a program installs it (the standalone host); a plug-in never does, because a signal
// handler inside a host is the host's business.
#pragma once

#include <string>

// Installs the handler, on an alternate stack, for the program the process runs.
bool installCrashLog();
// The same for a given program path, which names the log (hosts that know their own path,
// and tests).
bool installCrashLogFor(const char* programPath);
// Moves the log, keeping its name, into the folder (made when missing), from now on: a program
// keeps it in the user's settings folder. False when nothing is installed or the folder cannot
// be made.
bool placeCrashLogIn(const char* folder);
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
