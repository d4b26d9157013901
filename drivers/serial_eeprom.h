// A 93Cx6 serial EEPROM as the chip's CSR9 pins drive it: chip select, clock and data in; on a
// rising clock edge it takes a bit (start bit, two opcode bits, the address) or, after a read
// command's address and its dummy 0, shows the next data bit, most significant first.
#pragma once

#include <cstdint>
#include <vector>

namespace drivers {

class SerialEeprom {
public:
    // words: the contents (2^addressBits words; missing words read as 0).
    SerialEeprom(std::vector<std::uint16_t> words, unsigned addressBits);

    void drive(bool chipSelect, bool clock, bool dataIn);
    bool dataOut() const { return dataOut_; }
    unsigned addressBits() const { return addressBits_; }
    std::uint16_t word(std::uint32_t address) const;

private:
    enum class State { Idle, WaitStart, Opcode, Address, Reading, Done };

    void risingEdge(bool dataIn);

    std::vector<std::uint16_t> words_;
    const unsigned addressBits_;
    State state_ = State::Idle;
    bool chipSelect_ = false;
    bool clock_ = false;
    bool dataOut_ = true;  // released output reads high
    unsigned bits_ = 0;
    std::uint32_t shift_ = 0;
    std::uint32_t opcode_ = 0;
    std::uint32_t address_ = 0;
    unsigned remaining_ = 0;
};

}  // namespace drivers
