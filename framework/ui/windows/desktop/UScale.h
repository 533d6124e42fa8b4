// UScale maps item numbers to pixel positions along one axis (rows or columns of list views):
// every item has a default size unless it has one of its own, and the whole axis zooms. Its zoom
// follows a value 0-10000 through a quadratic mapping, fine near the smallest zoom. UZoomValue is
// the same mapping as a value of its own.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/ui/views/values/UValueKinds.h"

class UScale : public CmObject {
 public:
  CM_DECLARE_CLASS_NAME(UScale, CmObject)
  static constexpr uint16_t kZoomed = 0x2;        // positions and sizes are zoomed
  static constexpr uint16_t kZoomChanged = 0x4;   // since the last `updated`
  static constexpr int32_t kValueRange = 10000;

  explicit UScale(double zoom = 1.0, double minZoom = 1.0, double maxZoom = 1.0);
  UScale(const UScale& other);
  ~UScale() override;

  bool isEqual(const CmObject* other) const override;
  void updated() override { flags &= static_cast<uint16_t>(~kZoomChanged); }
  void update(CmObject* changedObject, int32_t code) override;
  int32_t handleMessage(FMessage& message) override;

  virtual void setZoom(double value);
  virtual double getZoom() const { return zoom; }
  // Makes the scale the value's controller (tag 0, not owned).
  virtual UIntValue* getZoomValue();
  virtual void setZoomRange(double min, double max);
  virtual double getMaxZoom() const { return maxZoom; }
  virtual double getMinZoom() const { return minZoom; }
  virtual int32_t countSizedItems() const { return static_cast<int32_t>(sizedItems.size()); }
  virtual void setDefaultSize(int32_t size);
  virtual int32_t getDefaultSize() const;
  // Keys count items from 1: item n has key n + 1.
  virtual void setItemSize(int32_t key, int32_t size);
  virtual void removeItem(int32_t key);
  virtual void clearItemSizes();
  virtual int32_t getSizedItemSize(int32_t index) const;
  virtual bool getItemPosition(int32_t item, int32_t& position) const;
  virtual int32_t positionOf(int32_t item) const;
  // True when the position falls on an item with a size of its own, or before the last one.
  virtual bool getItemAt(int32_t position, int32_t& item) const;
  virtual int32_t unzoom(double x) const;
  virtual int32_t unzoom(int32_t x) const;
  virtual int32_t zoomed(double x) const;
  virtual int32_t zoomed(int32_t x) const;

  void setSendsEditMessages(bool state);
  bool sendsEditMessages() const;
  void setEditListener(CmObject* listener) { editListener = listener; }  // not counted
  void setFlags(uint16_t bits) { flags = bits; }
  uint16_t getFlags() const { return flags; }

 private:
  struct SizedItem {
    int32_t key;
    int32_t size;
  };
  // First pair with the key, or the end.
  size_t find(int32_t key) const;
  void announce();
  int32_t applyZoom(int32_t length) const;

  std::vector<SizedItem> sizedItems;
  bool notify = false;
  int32_t property1 = 0;
  int32_t property2 = 0;
  int32_t defaultSize = 20;
  double zoom = 1.0;
  double minZoom;
  double maxZoom;
  UIntValue* zoomValue;  // owned, shared by copies
  CmObject* editListener = nullptr;
  uint16_t flags = 0;
};

class UZoomValue : public UIntValue {
 public:
  CM_DECLARE_CLASS_NAME(UZoomValue, UIntValue)

  UZoomValue(double minZoom = 1.0, double maxZoom = 1.0);
  UZoomValue(const UZoomValue& other) = default;

  void setValue(int32_t number) override;
  void setZoom(double value);
  double getZoom() const { return zoom; }
  // Ignored unless min < max; otherwise the zoom is applied again and announced.
  void setZoomRange(double min, double max);

 private:
  double zoom = 1.0;
  double minZoom;
  double maxZoom;
};
