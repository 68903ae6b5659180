#pragma once
// Layout field kinds and output forms shared by the layout writer and reader.

namespace dfe {

enum TpcnTipoCampo {
    tcStr,
    tcInt,
    tcDat,
    tcDatHor,
    tcEsp,
    tcDe2,
    tcDe3,
    tcDe4,
    tcDe10,
    tcHor,
    tcDe6,
    tcDatCFe,
    tcHorCFe,
    tcDatVcto
};

enum TpcnFormatoGravacao { fgXML, fgTXT };

}  // namespace dfe
