// Controller streams from the instrument, in any order, through the NRPN assembly: each
// completed NRPN names a parameter only through the map, and the pair handed to the processor
// unpacks to the same parameter and value. (Before the first 99 and 98 the number reads
// 0xFF * 128 + 0xFF, the largest it can be.) Input: (controller, value) byte pairs; controllers
// are taken modulo 128, with every fourth pair forced onto the NRPN controllers.
#include "model/NrpnAssembler.h"
#include "model/NrpnMap.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const NrpnMap map;
    static constexpr int nrpnControllers[] = { 99, 98, 6, 38 };
    NrpnAssembler assembler;

    for (size_t i = 0; i + 1 < size; i += 2)
    {
        const int controller = (i / 2) % 4 == 3 ? nrpnControllers[data[i] % 4] : data[i] % 128;
        if (! assembler.addController (controller, data[i + 1]))
            continue;

        if (assembler.getNumber() < 0 || assembler.getNumber() > 0xFF * 128 + 0xFF || assembler.getValue() > 0x3FFF)
            __builtin_trap();
        const int parameter = map.parameterOfNrpn (assembler.getNumber());
        if (parameter == PARAM_NONE || ! IncomingNrpn::canPack (parameter, assembler.getValue()))
            continue;
        const int entry = IncomingNrpn::pack (parameter, assembler.getValue());
        if (IncomingNrpn::parameterOf (entry) != parameter || IncomingNrpn::valueOf (entry) != assembler.getValue())
            __builtin_trap();
    }
    return 0;
}
