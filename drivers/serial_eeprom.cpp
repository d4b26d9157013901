// A 93Cx6 serial EEPROM driven bit by bit through its chip select, clock and data pins.
#include "serial_eeprom.h"

namespace drivers {

// Turns pin levels into a bit-serial read protocol: each drive call compares the clock with its
// last level, and a rising edge while selected advances the state machine by one bit. A command
// runs from start bit through opcode and address to data; dropping chip select abandons it at any
// point.
SerialEeprom::SerialEeprom(std::vector<std::uint16_t> words, unsigned addressBits)
    : words_(std::move(words)), addressBits_(addressBits)
{
    words_.resize(std::size_t{1} << addressBits_, 0);
}

std::uint16_t SerialEeprom::word(std::uint32_t address) const
{
    return words_[address % words_.size()];
}

void SerialEeprom::drive(bool chipSelect, bool clock, bool dataIn)
{
    if (!chipSelect) {
        state_ = State::Idle;
        chipSelect_ = false;
        // The level is kept while deselected too, so selecting the chip with the clock already
        // high makes no false edge.
        clock_ = clock;
        dataOut_ = true;
        return;
    }
    if (!chipSelect_) {
        chipSelect_ = true;
        state_ = State::WaitStart;
    }
    const bool rising = clock && !clock_;
    clock_ = clock;
    if (rising) risingEdge(dataIn);
}

void SerialEeprom::risingEdge(bool dataIn)
{
    switch (state_) {
    case State::Idle:
    case State::Done:
        return;
    case State::WaitStart:
        if (dataIn) {
            state_ = State::Opcode;
            bits_ = 0;
            shift_ = 0;
        }
        return;
    case State::Opcode:
        shift_ = shift_ << 1 | (dataIn ? 1 : 0);
        if (++bits_ == 2) {
            opcode_ = shift_;
            state_ = State::Address;
            bits_ = 0;
            shift_ = 0;
        }
        return;
    case State::Address:
        shift_ = shift_ << 1 | (dataIn ? 1 : 0);
        if (++bits_ == addressBits_) {
            address_ = shift_;
            if (opcode_ == 2) {  // read; the part is write-protected otherwise
                state_ = State::Reading;
                // The next sixteen edges show bits 15 down to 0 of the addressed word.
                remaining_ = 16;
                dataOut_ = false;  // the dummy 0 before the data
            } else {
                state_ = State::Done;
            }
        }
        return;
    case State::Reading:
        if (remaining_ == 0) {  // sequential read runs on into the next word
            // With 6 address bits there are 64 words, so the read after word 63 continues at word
            // 0.
            address_ = (address_ + 1) % static_cast<std::uint32_t>(words_.size());
            remaining_ = 16;
        }
        --remaining_;
        dataOut_ = (word(address_) >> remaining_ & 1) != 0;
        return;
    }
}

}  // namespace drivers
