// base64Encode and base64Decode: the standard alphabet and padding, no line breaks, over 7-bit
// texts (what Basic authentication sends).
#pragma once

class CmStr;

// In place. False, text unchanged, for an empty text or one with a byte from 0x80 upward.
bool base64Encode(CmStr& text);
// In place. False, text unchanged, unless the length is a multiple of 4, "=" appears only as the
// last one or two characters, every other character is of the alphabet, and every decoded byte
// is below 0x80 (and not 0).
bool base64Decode(CmStr& text);
