// The result codes of the platform layer. They reach callers and messages as numbers, so the values are fixed.
#pragma once

#include <cstdint>

namespace os {

using Status = uint16_t;

constexpr Status kOk = 0;
constexpr Status kFileNotFound = 2;
constexpr Status kPathNotFound = 3;
constexpr Status kAccessDenied = 5;
constexpr Status kInvalidHandle = 6;
constexpr Status kNoMemory = 8;
constexpr Status kInvalidData = 13;
constexpr Status kDeviceFault = 31;
constexpr Status kInUse = 32;  // another holder has it
constexpr Status kEndOfFile = 38;
constexpr Status kInvalidParameter = 87;
constexpr Status kBrokenPipe = 109;
constexpr Status kOpenFailed = 110;
constexpr Status kBufferTooSmall = 111;
constexpr Status kDiskFull = 112;
constexpr Status kAlreadyExists = 183;
constexpr Status kNoSuchVariable = 203;
constexpr Status kPipeBusy = 231;
constexpr Status kPipeNotConnected = 233;
constexpr Status kNotOwner = 288;
constexpr Status kAlreadyPosted = 299;
constexpr Status kAlreadyReset = 300;
constexpr Status kNoSuchProcess = 303;
constexpr Status kInvalidAddress = 487;
constexpr Status kTimeout = 640;

// The code for the failure of the system call that this thread made last.
Status Last_Failure();

}  // namespace os
