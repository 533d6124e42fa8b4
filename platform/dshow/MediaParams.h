// The DirectX media-parameter shapes: parameter infos, envelope segments and the four interfaces
// through which a host automates a filter.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/com/ComTypes.h"
#include "platform/dshow/DShowTypes.h"

enum MP_TYPE : int32_t { MPT_INT = 0, MPT_FLOAT = 1, MPT_BOOL = 2, MPT_ENUM = 3 };
// Each curve is a single bit, so a set of them fits in one mask: jump and linear together are 3. A
// segment's iCurve names one.
enum MP_CURVE_TYPE : int32_t {
  MP_CURVE_JUMP = 1,
  MP_CURVE_LINEAR = 2,
  MP_CURVE_SQUARE = 4,
  MP_CURVE_INVSQUARE = 8,
  MP_CURVE_SINE = 16,
};
// Stands in place of an index to address all parameters at once, so it can never be the index of a
// real one.
inline constexpr uint32_t DWORD_ALLPARAMS = 0xFFFFFFFFu;

// Limits and neutral value are floats for each mpType, integers, switches and enums included, just
// as GetParam and SetParam carry them.
struct MP_PARAMINFO {
  int32_t mpType;
  uint32_t mopCaps;
  float mpdMinValue;
  float mpdMaxValue;
  float mpdNeutralValue;
  char16_t szUnitText[32];
  char16_t szLabel[32];
};
// Five 4-byte fields and two texts of 64 bytes make 148, with no padding. Host and filter exchange
// this struct as raw memory, so a changed size would break them.
static_assert(sizeof(MP_PARAMINFO) == 148);

// One stretch of automation, from valStart at rtStart to valEnd at rtEnd along iCurve. Times are
// in units of 100 ns.
struct MP_ENVELOPE_SEGMENT {
  REFERENCE_TIME rtStart;
  REFERENCE_TIME rtEnd;
  float valStart;
  float valEnd;
  int32_t iCurve;
  uint32_t flags;
};
static_assert(sizeof(MP_ENVELOPE_SEGMENT) == 32);

inline constexpr GUID GUID_TIME_REFERENCE = {0x93AD712B, 0xDAA0, 0x4FFE, {0xBC, 0x81, 0xB0, 0xCE, 0x50, 0x0F, 0xCD, 0xD9}};
inline constexpr GUID IID_IMediaParamInfo = {0x6D6CBB60, 0xA223, 0x44AA, {0x84, 0x2F, 0xA2, 0xF0, 0x67, 0x50, 0xBE, 0x6D}};
// Differs from the id of IMediaParamInfo in two digits only, so take care when copying either.
inline constexpr GUID IID_IMediaParams = {0x6D6CBB61, 0xA223, 0x44AA, {0x84, 0x2F, 0xA2, 0xF0, 0x67, 0x50, 0xBE, 0x6E}};
inline constexpr GUID IID_IMediaParamsUICallback = {0xB8E0480A, 0xE08D, 0x4A5D,
                                                    {0x92, 0x28, 0x24, 0x80, 0x17, 0x03, 0x23, 0x68}};
inline constexpr GUID IID_IMediaParamsSetUICallback = {0xCC36E9D9, 0xCA07, 0x4E8F,
                                                       {0x9B, 0xF4, 0x53, 0x7B, 0x53, 0xE8, 0x5E, 0x30}};

// The order of the methods is the binary contract: callers reach them by their slot after those of
// IUnknown, so none may be moved or inserted.
struct IMediaParamInfo : IUnknown {
  virtual HRESULT GetParamCount(uint32_t* count) = 0;
  virtual HRESULT GetParamInfo(uint32_t index, MP_PARAMINFO* info) = 0;
  virtual HRESULT GetParamText(uint32_t index, char16_t** text) = 0;
  virtual HRESULT GetNumTimeFormats(uint32_t* count) = 0;
  virtual HRESULT GetSupportedTimeFormat(uint32_t index, GUID* format) = 0;
  virtual HRESULT GetCurrentTimeFormat(GUID* format, uint32_t* timeData) = 0;

 protected:
  // Protected and not virtual: nobody can delete through the interface, and the destructor takes
  // no slot in the method table.
  ~IMediaParamInfo() = default;
};

struct IMediaParams : IUnknown {
  virtual HRESULT GetParam(uint32_t index, float* value) = 0;
  virtual HRESULT SetParam(uint32_t index, float value) = 0;
  virtual HRESULT AddEnvelope(uint32_t index, uint32_t count, const MP_ENVELOPE_SEGMENT* segments) = 0;
  virtual HRESULT FlushEnvelope(uint32_t index, REFERENCE_TIME start, REFERENCE_TIME end) = 0;
  virtual HRESULT SetTimeFormat(const GUID& format, uint32_t timeData) = 0;

 protected:
  ~IMediaParams() = default;
};

struct IMediaParamsUICallback : IUnknown {
  virtual HRESULT ParamsBeginCapture(const uint32_t* indices, uint32_t count) = 0;
  // The two arrays run in parallel: values[i] belongs to the parameter indices[i].
  virtual HRESULT ParamsChanged(const uint32_t* indices, uint32_t count, const float* values) = 0;
  virtual HRESULT ParamsEndCapture(const uint32_t* indices, uint32_t count) = 0;

 protected:
  ~IMediaParamsUICallback() = default;
};

struct IMediaParamsSetUICallback : IUnknown {
  virtual HRESULT SetUICallback(IMediaParamsUICallback* callback) = 0;

 protected:
  ~IMediaParamsSetUICallback() = default;
};
