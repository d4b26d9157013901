// Register, status and descriptor bits of the simulated chip, shared by its source files.
#pragma once

#include <cstddef>
#include <cstdint>

namespace drivers::chipbits {

inline constexpr std::size_t kTxFifoWords = 512;
inline constexpr std::size_t kRxFifoWords = 1024;
inline constexpr std::size_t kTraceCap = 1 << 16;
inline constexpr int kDescriptorWalkCap = 1024;  // a descriptor list that loops on itself ends here

// CSR5 status bits.
inline constexpr std::uint32_t kStTxDone = 1u << 0;
inline constexpr std::uint32_t kStTxStopped = 1u << 1;
inline constexpr std::uint32_t kStTxUnavailable = 1u << 2;
inline constexpr std::uint32_t kStRxDone = 1u << 6;
inline constexpr std::uint32_t kStRxUnavailable = 1u << 7;
inline constexpr std::uint32_t kStBusError = 1u << 13;
inline constexpr std::uint32_t kStAbnormal = 1u << 15;
inline constexpr std::uint32_t kStNormal = 1u << 16;
inline constexpr std::uint32_t kStWriteOneToClear = 0x0001FFFFu;
inline constexpr std::uint32_t kStReadWrite = 0xE0000000u;
inline constexpr std::uint32_t kStAbnormalBits = kStTxStopped | kStRxUnavailable | kStBusError;

// CSR6 bits.
inline constexpr std::uint32_t kOpStartRx = 1u << 1;
inline constexpr std::uint32_t kOpPromiscuous = 1u << 6;
inline constexpr std::uint32_t kOpAllMulticast = 1u << 7;
inline constexpr std::uint32_t kOpFullDuplex = 1u << 9;
inline constexpr std::uint32_t kOpStartTx = 1u << 13;
inline constexpr std::uint32_t kOpPort10 = 1u << 18;

// CSR9 bits.
inline constexpr std::uint32_t kRomChipSelect = 1u << 0;
inline constexpr std::uint32_t kRomClock = 1u << 1;
inline constexpr std::uint32_t kRomDataIn = 1u << 2;
inline constexpr std::uint32_t kRomDataOut = 1u << 3;
inline constexpr std::uint32_t kRomSelect = 1u << 11;

// CSR12: link fail at 100 and at 10 Mbit/s, negotiation state.
inline constexpr std::uint32_t kLinkFail100 = 1u << 1;
inline constexpr std::uint32_t kLinkFail10 = 1u << 2;
inline constexpr std::uint32_t kNegotiationMask = 0x7000u;
inline constexpr std::uint32_t kNegotiationRestart = 0x1000u;
inline constexpr std::uint32_t kNegotiationDone = 0x5000u;

// CSR14: autonegotiation enable. CSR20: negotiated mode in bits 27 to 30.
inline constexpr std::uint32_t kAutonegotiation = 1u << 7;
inline constexpr std::uint32_t kModeMask = 0x78000000u;

// CSR16 FIFO test modes.
inline constexpr std::uint32_t kFifoWriteTest = 0x20000000u;
inline constexpr std::uint32_t kFifoReadTest = 0x40000000u;

// Descriptor status bits.
inline constexpr std::uint32_t kTxUnderflow = 1u << 1;
inline constexpr std::uint32_t kTxNoCarrier = 1u << 10;
inline constexpr std::uint32_t kTxLostCarrier = 1u << 11;
inline constexpr std::uint32_t kTxErrorBits = 0x00004F02u;
inline constexpr std::uint32_t kRxOverflow = 1u << 0;
inline constexpr std::uint32_t kRxCrcError = 1u << 1;
inline constexpr std::uint32_t kRxLastSegment = 1u << 8;
inline constexpr std::uint32_t kRxFirstSegment = 1u << 9;
inline constexpr std::uint32_t kRxMulticast = 1u << 10;
inline constexpr std::uint32_t kRxErrorBits = 0x00000883u;

}  // namespace drivers::chipbits
