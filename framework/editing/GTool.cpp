// Stand-in until the editing framework subsystem is built.
#include "framework/editing/GTool.h"

GManipulator* GTool::createManipulator(GViewer&, const UPointCoords&) { return nullptr; }

bool GTool::finishManipulation(GManipulator&) { return false; }

UCursor* GTool::getCursor(const UPointCoords&) { return nullptr; }

void GTool::mouseMoved(GViewer&, const UPointCoords&, bool) {}

bool GManipulator::track(const UPointCoords&) { return true; }
