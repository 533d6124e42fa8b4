// UProgressAdapter: the progress interface passed on to values, so that whatever control is bound
// to them shows the progress; it keeps the nesting count and the cancel flag. The reporters
// derived from it: UDialogProgress shows the progress in a UProgressDialog that it opens on the
// first begin and closes on the last end; UForwardProgress passes everything on to another
// progress interface, and its offset form reports nested work inside the caller's range.
#pragma once

#include <cstdint>

#include "framework/core/CmStr.h"
#include "framework/runtime/IProgressNotify.h"

class UProgressDialog;
class UValue;

class UProgressAdapter : public IProgressNotify {
 public:
  UProgressAdapter();
  UProgressAdapter(const UProgressAdapter&) = delete;
  UProgressAdapter& operator=(const UProgressAdapter&) = delete;
  ~UProgressAdapter() override;

  bool isActive() override { return nesting > 0; }
  bool isCanceled() override { return cancelFlag && *cancelFlag != 0; }
  void begin() override { ++nesting; }
  void end() override { --nesting; }
  void setStatusText(const char* text) override;
  void setCancelFlag(uint8_t* flag) override { cancelFlag = flag; }
  uint8_t* getCancelFlag() override { return cancelFlag; }
  void setMinimum(int64_t minimum) override;
  void setMaximum(int64_t maximum) override;
  void setPosition(int64_t position) override;
  int64_t getPosition() override;
  void advance(int64_t delta) override;
  void setCancelable(bool flag) override;
  bool isCancelable() override;
  int32_t getOption() override { return option; }

  // Neither is counted: both must outlive their use here.
  void setPositionValue(UValue* value) { positionValue = value; }
  void setTextValue(UValue* value) { textValue = value; }
  void setOption(int32_t word) { option = word; }
  int32_t getNesting() const { return nesting; }

 protected:
  UValue* positionValue = nullptr;
  UValue* textValue = nullptr;
  UValue* cancelable = nullptr;  // owned
  uint8_t* cancelFlag = nullptr;
  int32_t nesting = 0;
  int32_t option = 1;
};

class UDialogProgress : public UProgressAdapter {
 public:
  // The dialog is made at once (not opened), with the first status text when there is one.
  UDialogProgress(const char* title, const char* text, uint32_t dialogFlags);
  ~UDialogProgress() override;

  void begin() override;
  void end() override;
  void setStatusText(const char* text) override;
  void setCancelFlag(uint8_t* flag) override;
  void setPosition(int64_t position) override;
  void advance(int64_t delta) override;
  void setCancelable(bool flag) override;
  // A new dialog whose bar's value becomes the position value.
  virtual UProgressDialog* makeDialog();

  UProgressDialog* getDialog() const { return dialog; }
  // The dialog's cancelled state as it was when the dialog last closed.
  bool wasCancelled() const { return cancelled; }

 private:
  void closeDialog();

  CmStr title;
  uint32_t flags;
  UProgressDialog* dialog = nullptr;
  bool cancelled = false;
};

class UForwardProgress : public UProgressAdapter {
 public:
  // The other interface is not owned. With `offset` the other's position now is where this one's
  // 0 lies, and status text and range stay the caller's.
  UForwardProgress(IProgressNotify* other, bool offset = false);

  bool isActive() override { return other->isActive(); }
  bool isCanceled() override { return other->isCanceled(); }
  void begin() override { other->begin(); }
  void end() override { other->end(); }
  void setStatusText(const char* text) override;
  void setCancelFlag(uint8_t* flag) override { other->setCancelFlag(flag); }
  uint8_t* getCancelFlag() override { return other->getCancelFlag(); }
  void setMinimum(int64_t minimum) override;
  void setMaximum(int64_t maximum) override;
  void setPosition(int64_t position) override { other->setPosition(position + base); }
  int64_t getPosition() override { return other->getPosition() - base; }
  void advance(int64_t delta) override { other->advance(delta); }
  void setCancelable(bool flag) override { other->setCancelable(flag); }
  bool isCancelable() override { return other->isCancelable(); }
  int32_t getOption() override { return other->getOption(); }

 private:
  IProgressNotify* other;
  bool offset;
  int64_t base = 0;
};
