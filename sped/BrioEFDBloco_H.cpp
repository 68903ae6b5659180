/*
 * Builds the inventory tree and writes it depth first, so each H005 line is followed by its H010
 * lines and each H010 by its H020 lines. Lines with a counted register pass through AddLinha,
 * which keeps the block total and the per-register counts in step with the text. Layout version
 * and period dates decide which optional fields and registers appear. Bloco_0 must be set before a
 * block with data is written, and H990 must come last.
 */
#include "sped/BrioEFDBloco_H.h"

#include "sped/BrioEFDBloco_0.h"

namespace sped {

namespace {

// Compares ordinals, so it relies on TBrioCodVer being declared from the oldest version to the
// newest.
bool Desde(TBrioCodVer Versao, TBrioCodVer Minima) { return Ord(Versao) >= Ord(Minima); }

}  // namespace

// Linear scan with an exact, case-sensitive match; an empty list gives false.
bool TRegistroH010List::LocalizaRegistro(const std::string& pCOD_ITEM) const {
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->COD_ITEM == pCOD_ITEM) return true;
    return false;
}

// The order of these codes is the order of the rows that Contagem9900 returns.
TBloco_H::TBloco_H()
    : FRegistroH001(std::make_unique<TRegistroH001>()),
      FRegistroH990(std::make_unique<TRegistroH990>()),
      FContador({"H005", "H010", "H020"}) {}

TBloco_H::~TBloco_H() = default;

// Replacing the root objects destroys the whole tree, so pointers obtained earlier from the New
// methods are no longer valid. The counter keeps its codes and only goes back to zero.
void TBloco_H::LimpaRegistros() {
    FRegistroH001 = std::make_unique<TRegistroH001>();
    FRegistroH990 = std::make_unique<TRegistroH990>();
    FContador.Zera();
    LimpaConteudo();
}

// The new H010 goes under an H005 already in the list, so the H005 must be created first.
TRegistroH010* TBloco_H::RegistroH010New() {
    return UltimoPai(FRegistroH001->RegistroH005, "H010", "H005")->RegistroH010.New();
}

TRegistroH020* TBloco_H::RegistroH020New() {
    return UltimoPai(Ultimo(FRegistroH001->RegistroH005)->RegistroH010, "H020", "H010")->RegistroH020.New();
}

void TBloco_H::AddLinha(const std::string& Linha, const char* Registro) {
    Add(Linha);
    ++FRegistroH990->QTD_LIN_H;
    // H001 passes nullptr because it is not in the counter's list: it adds to the block total but
    // not to a 9900 row. A code outside that list would make FContador throw.
    if (Registro) ++FContador[Registro];
}

void TBloco_H::WriteRegistroH001() {
    AddLinha(LFill("H001") + LFill(Ord(FRegistroH001->IND_MOV), 0), nullptr);
    // IND_MOV decides, not the content of the list: H005 records stay out of the text while it is
    // imSemDados.
    if (FRegistroH001->IND_MOV == TBrioIndMov::imComDados) WriteRegistroH005();
}

void TBloco_H::WriteRegistroH005() {
    // MOT_INV follows the end of the period.
    const bool comMotivo =
        Desde(Bloco_0->Registro0000()->COD_VER, TBrioCodVer::vlVersao104) && DT_FIN >= rtl::EncodeDate(2012, 7, 1);
    const TRegistroH005List& lista = FRegistroH001->RegistroH005;
    for (int i = 0; i < lista.Count(); ++i) {
        const TRegistroH005& r = *lista.Items(i);
        // Without comMotivo the field is left out altogether, not written blank. With a recent
        // enough version, a period ending on 31 July 2012 has it and one ending on 30 June 2012
        // does not.
        AddLinha(LFill("H005") + LFill(r.DT_INV, "ddmmyyyy", true) + Valor(r.VL_INV) +
                     (comMotivo ? LFill(MotInvToStr(r.MOT_INV)) : std::string()),
                 "H005");
        WriteRegistroH010(r);
    }
}

void TBloco_H::WriteRegistroH010(const TRegistroH005& Pai) {
    // Tests the start of the period: from 1 January 2015 the line gains VL_ITEM_IR as its last
    // field, while a period starting on 1 December 2014 ends at COD_CTA.
    const bool comValorIR = DT_INI >= rtl::EncodeDate(2015, 1, 1);
    for (int i = 0; i < Pai.RegistroH010.Count(); ++i) {
        const TRegistroH010& r = *Pai.RegistroH010.Items(i);
        AddLinha(LFill("H010") + LFill(r.COD_ITEM) + LFill(r.UNID) + DFill(r.QTD, 3) + DFill(r.VL_UNIT, 6) +
                     Valor(r.VL_ITEM) + LFill(Ord(r.IND_PROP), 0) + LFill(r.COD_PART) + LFill(r.TXT_COMPL) +
                     LFill(r.COD_CTA) + (comValorIR ? LFill(r.VL_ITEM_IR, 0, 2) : std::string()),
                 "H010");
        WriteRegistroH020(r);
    }
}

// Since MOT_INV looks at DT_FIN and this looks at DT_INI, a period from 1 June to 31 July 2012
// gets MOT_INV but no H020. Returning early also leaves the H020 count at 0, so it yields no 9900
// row.
void TBloco_H::WriteRegistroH020(const TRegistroH010& Pai) {
    // H020 follows the start of the period.
    if (!Desde(Bloco_0->Registro0000()->COD_VER, TBrioCodVer::vlVersao104) || DT_INI < rtl::EncodeDate(2012, 7, 1))
        return;
    for (int i = 0; i < Pai.RegistroH020.Count(); ++i) {
        const TRegistroH020& r = *Pai.RegistroH020.Items(i);
        AddLinha(LFill("H020") + LFill(r.CST_ICMS) + Valor(r.BC_ICMS) + Valor(r.VL_ICMS), "H020");
    }
}

void TBloco_H::WriteRegistroH990() {
    // Counts the closing line before formatting it, because the total includes H990 itself: one
    // H001, one H005 and three H010 make 5, and H990 reports 6. AddLinha would raise the total too
    // late.
    ++FRegistroH990->QTD_LIN_H;
    Add(LFill("H990") + LFill(static_cast<int64_t>(FRegistroH990->QTD_LIN_H), 0));
}

}  // namespace sped
