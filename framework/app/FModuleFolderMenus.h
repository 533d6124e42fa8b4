// A module folder's entries as a list value and as a menu: the views and menus that offer them
// stand above the runtime layer that scans them.
#pragma once

class CmObject;
class FModuleFolder;
class UMenu;
class UStringListValue;

// The module names in list order; with a first text, that text and a separator "~-~" come first,
// so that list position k + 2 names module k. One reference for the caller.
UStringListValue* makeModuleNameList(const FModuleFolder& folder, const char* firstText);
// One item per module: its name as the title, its index as the tag, the target given. One
// reference for the caller.
UMenu* makeModuleMenu(const FModuleFolder& folder, CmObject* target);
