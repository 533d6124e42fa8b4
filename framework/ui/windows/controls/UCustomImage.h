// UCustomImage: an image the user replaces by dropping an image file on it. The choice is kept
// in the settings under "UCustomImage\<Skin-Name>\<base view's name>" as the FNPath "Path";
// reloading the skin forgets it and shows the skin's bitmap again.
#pragma once

#include <cstdint>
#include <string>

#include "framework/ui/graphics/ISkinLookup.h"
#include "framework/ui/graphics/UPoint.h"
#include "framework/ui/windows/controls/UImage.h"

class FNPath;
class FPath;

// The bitmap a custom image shows: a source and a copy of it at the size last asked for.
class UCustomImageHolder : public CmObject {
  CM_DECLARE_CLASS_NAME(UCustomImageHolder, CmObject)

 public:
  // One reference to the source; null for none.
  explicit UCustomImageHolder(UBitmap* source);
  UCustomImageHolder(const UCustomImageHolder& other);
  UCustomImageHolder& operator=(const UCustomImageHolder&) = delete;
  ~UCustomImageHolder() override;

  // The source at that size: the source itself at its own size, else a 24-bit copy stretched
  // to it, made when the size changes. Null without a source.
  UBitmap* getBitmap(const UPointCoords& size);
  UBitmap* getSource() const { return source; }
  // The scaled copy is made again on demand.
  void setSource(UBitmap* bitmap);

 private:
  UBitmap* source = nullptr;
  UBitmap* scaled = nullptr;
  UPoint scaledSize;
};

class UCustomImage : public UImage, public IDescriptionListener {
  CM_DECLARE_CLASS_NAME(UCustomImage, UImage)

 public:
  static constexpr int32_t kScaleToView = 1;
  // What `drop` answers for a drop it took.
  static constexpr int32_t kDropCopied = 2;

  // The skin's bitmap is the holder's source; a null key is made at the first attach.
  UCustomImage(const URectCoords& frame, UBitmap* bitmap, int32_t type, const char* key);
  UCustomImage(const UCustomImage& other);
  ~UCustomImage() override;

  bool drawImage(const URectCoords& update) override;
  // Makes the key when it is empty and loads the image stored under it.
  void attached(UView* parent) override;
  // Stores the chosen image under the key.
  void detached(UView* parent) override;
  bool dragEnter(const UPointCoords& where, CmObject* data) override;
  bool dragOver(const UPointCoords& where, CmObject* data) override;
  // Loads the dropped file; kDropCopied when it loaded, else 0.
  int32_t drop(const UPointCoords& where, CmObject* data) override;
  // The skin was reloaded: the stored choice is forgotten, the skin's bitmap shown again.
  void descriptionChanged() override;

  // Reads the file as a 24-bit bitmap; on success it is shown and its path kept.
  bool loadImage(FPath& path);
  const std::string& getKey() const { return key; }
  FNPath* getChosenPath() const { return chosen; }
  UCustomImageHolder* getHolder() const { return holder; }
  // The image file named by a drag's data (an FNPath, or a selection whose first item is one) when
  // an image reader takes its type, with a reference for the caller; null otherwise.
  static FPath* imageFileOf(CmObject* data);

 private:
  void makeKey();

  UCustomImageHolder* holder = nullptr;
  FNPath* chosen = nullptr;
  std::string key;
  int32_t type;
};
