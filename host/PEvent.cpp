#include "host/PEvent.h"

CM_DEFINE_CLASS(PEvent, CmIDLink)
CM_DEFINE_CLASS(PEventQueueLocked, PEventQueue)

PEvent::PEvent(const PEvent& other)
    : CmIDLink(other),
      context1(other.context1),
      context2(other.context2),
      context3(other.context3),
      source(other.source),
      context4(other.context4),
      flags(other.flags),
      start(other.start),
      length(other.length),
      mark(other.mark) {
  if (source) source->addRef();
}

PEvent::~PEvent() {
  if (source) source->release();
}

void PEvent::setSource(CmObject* object) {
  if (object) object->addRef();
  if (source) source->release();
  source = object;
}

void PEvent::setEnd(double t) {
  const double value = t - getStart();
  setLength(value < 0.0 ? 0.0 : value);
}

void PEvent::moveStart(double delta) {
  setStart(getStart() + delta);
  setLength(getLength() - delta);
  setMark(getMark() + delta);
}

void PEvent::shorten(double delta) {
  const double value = getLength() - delta;
  setLength(value > 0.0 ? value : 0.0);
}

bool PEventQueue::insertByTime(PEvent* event) {
  if (!event) return false;
  const double start = event->getStart();
  for (CmIDLink* link = getLast(); link; link = link->getPrevious()) {
    if (static_cast<PEvent*>(link)->getStart() <= start) return insertAfter(link, event);
  }
  return prepend(event);
}

void PEventQueueLocked::removeAll() {
  if (busy.fetch_add(1) == 0) {
    PEventQueue::removeAll();
    clearPending.store(0);
  } else {
    clearPending.store(1);
  }
  busy.fetch_sub(1);
}
