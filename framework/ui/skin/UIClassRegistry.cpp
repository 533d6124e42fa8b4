#include "framework/ui/skin/UIClassRegistry.h"


// Registry bodies come with the registry's own change.
UViewClass::UViewClass(const char* className, UIClassCreator classCreator) : name(className), creator(classCreator) {}
UControlClass::UControlClass(const char* className, UIClassCreator classCreator)
    : name(className), creator(classCreator) {}
void UViewClass::registerClass(const char*, UIClassCreator) {}
bool UViewClass::isRegistered(const char*) { return false; }
UIClassCreator UViewClass::find(const char*) { return nullptr; }
void UControlClass::registerClass(const char*, UIClassCreator) {}
bool UControlClass::isRegistered(const char*) { return false; }
UIClassCreator UControlClass::find(const char*) { return nullptr; }
