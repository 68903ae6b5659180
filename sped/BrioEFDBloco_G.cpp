/*
 * Builds block G in memory and writes it as text lines. The New methods attach each register to
 * the most recently added parent, so callers must add G110, G125, G130 and G140 from the top down.
 * Writing starts at G001 and descends through the tree, each parent before its children, with the
 * layout version from register 0000 choosing the fields. Block 0 must therefore be linked and
 * filled before writing, and G990 comes last because it reports the line total.
 */
#include "sped/BrioEFDBloco_G.h"

#include "sped/BrioEFDBloco_0.h"

namespace sped {

TBloco_G::TBloco_G()
    : FRegistroG001(std::make_unique<TRegistroG001>()),
      FRegistroG990(std::make_unique<TRegistroG990>()),
      FContador({"G110", "G125", "G126", "G130", "G140"}) {}

TBloco_G::~TBloco_G() = default;

void TBloco_G::LimpaRegistros() {
    // Replacing the root drops the whole tree, so pointers obtained earlier from the New methods
    // must not be used after this call.
    FRegistroG001 = std::make_unique<TRegistroG001>();
    FRegistroG990 = std::make_unique<TRegistroG990>();
    FContador.Zera();
    LimpaConteudo();
}

TRegistroG125* TBloco_G::RegistroG125New() {
    return UltimoPai(FRegistroG001->RegistroG110, "G125", "G110")->RegistroG125.New();
}

TRegistroG126* TBloco_G::RegistroG126New() {
    return UltimoPai(Ultimo(FRegistroG001->RegistroG110)->RegistroG125, "G126", "G125")->RegistroG126.New();
}

TRegistroG130* TBloco_G::RegistroG130New() {
    return UltimoPai(Ultimo(FRegistroG001->RegistroG110)->RegistroG125, "G130", "G125")->RegistroG130.New();
}

TRegistroG140* TBloco_G::RegistroG140New() {
    // Walks down the newest branch: last G110, its last G125, then that one's last G130, which
    // receives the item. A G125 added in between therefore moves later items to the new branch.
    const TRegistroG125* g125 = Ultimo(Ultimo(FRegistroG001->RegistroG110)->RegistroG125);
    return UltimoPai(g125->RegistroG130, "G140", "G130")->RegistroG140.New();
}

void TBloco_G::AddLinha(const std::string& Linha, const char* Registro) {
    Add(Linha);
    ++FRegistroG990->QTD_LIN_G;
    // A null code means the line counts towards the block total but has no tally of its own, as
    // with G001.
    if (Registro) ++FContador[Registro];
}

void TBloco_G::WriteRegistroG001() {
    AddLinha(LFill("G001") + LFill(Ord(FRegistroG001->IND_MOV), 0), nullptr);
    // The indicator decides, not the list: registers that were added are left out unless IND_MOV
    // is imComDados.
    if (FRegistroG001->IND_MOV == TBrioIndMov::imComDados) WriteRegistroG110();
}

void TBloco_G::WriteRegistroG110() {
    const TBrioCodVer versao = Bloco_0->Registro0000()->COD_VER;
    const TRegistroG110List& lista = FRegistroG001->RegistroG110;
    for (int i = 0; i < lista.Count(); ++i) {
        // Version 102 also carries MODO_CIAP and SALDO_FN_ICMS, which are absent from 103 onwards.
        // DT_INI and DT_FIN are not read from the register, so every G110 line of one run shows
        // the same period.
        const TRegistroG110& r = *lista.Items(i);
        // Layouts 001 and 002 have no G110 line of their own; their documents are still written.
        if (versao == TBrioCodVer::vlVersao102)
            AddLinha(LFill("G110") + Data(DT_INI) + Data(DT_FIN) + LFill(r.MODO_CIAP) + Valor(r.SALDO_IN_ICMS) +
                         Valor(r.SALDO_FN_ICMS) + Valor(r.SOM_PARC) + Valor(r.VL_TRIB_EXP) + Valor(r.VL_TOTAL) +
                         DFill(static_cast<double>(r.IND_PER_SAI), 8) + Valor(r.ICMS_APROP) + Valor(r.SOM_ICMS_OC),
                     "G110");
        else if (Ord(versao) >= Ord(TBrioCodVer::vlVersao103))
            AddLinha(LFill("G110") + Data(DT_INI) + Data(DT_FIN) + Valor(r.SALDO_IN_ICMS) + Valor(r.SOM_PARC) +
                         Valor(r.VL_TRIB_EXP) + Valor(r.VL_TOTAL) + DFill(static_cast<double>(r.IND_PER_SAI), 8) +
                         Valor(r.ICMS_APROP) + Valor(r.SOM_ICMS_OC),
                     "G110");
        // Stands outside the version test so that the children are visited even when no G110 line
        // was added.
        WriteRegistroG125(r);
    }
}

void TBloco_G::WriteRegistroG125(const TRegistroG110& Pai) {
    const TBrioCodVer versao = Bloco_0->Registro0000()->COD_VER;
    for (int i = 0; i < Pai.RegistroG125.Count(); ++i) {
        const TRegistroG125& r = *Pai.RegistroG125.Items(i);
        const std::string campos = LFill("G125") + LFill(r.COD_IND_BEM) + Data(r.DT_MOV) +
                                   LFill(MovimentoBensToStr(r.TIPO_MOV)) + Valor(r.VL_IMOB_ICMS_OP) +
                                   Valor(r.VL_IMOB_ICMS_ST) + Valor(r.VL_IMOB_ICMS_FRT) + Valor(r.VL_IMOB_ICMS_DIF) +
                                   LFill(r.NUM_PARC, 3) + Valor(r.VL_PARC_PASS);
        // Version 102 ends the line with VL_PARC_APROP. From 103 onwards the field is left off
        // here, and G126 has one of its own.
        if (versao == TBrioCodVer::vlVersao102)
            AddLinha(campos + Valor(r.VL_PARC_APROP), "G125");
        else if (Ord(versao) >= Ord(TBrioCodVer::vlVersao103))
            AddLinha(campos, "G125");
        // Children go out right after their own G125, with all G126 lines before the first G130,
        // so swapping these calls changes the order in the file.
        WriteRegistroG126(r);
        WriteRegistroG130(r);
    }
}

void TBloco_G::WriteRegistroG126(const TRegistroG125& Pai) {
    // Entries added for a layout before 103 stay in memory and produce no line.
    if (Ord(Bloco_0->Registro0000()->COD_VER) < Ord(TBrioCodVer::vlVersao103)) return;
    for (int i = 0; i < Pai.RegistroG126.Count(); ++i) {
        const TRegistroG126& r = *Pai.RegistroG126.Items(i);
        AddLinha(LFill("G126") + Data(r.DT_INI) + Data(r.DT_FIN) + LFill(r.NUM_PARC, 3) + Valor(r.VL_PARC_PASS) +
                     Valor(r.VL_TRIB_OC) + Valor(r.VL_TOTAL) + DFill(static_cast<double>(r.IND_PER_SAI), 8) +
                     Valor(r.VL_PARC_APROP),
                 "G126");
    }
}

void TBloco_G::WriteRegistroG130(const TRegistroG125& Pai) {
    for (int i = 0; i < Pai.RegistroG130.Count(); ++i) {
        const TRegistroG130& r = *Pai.RegistroG130.Items(i);
        AddLinha(LFill("G130") + LFill(Ord(r.IND_EMIT), 0) + LFill(r.COD_PART) + LFill(r.COD_MOD) + LFill(r.SERIE) +
                     LFill(r.NUM_DOC) + LFill(r.CHV_NFE_CTE) + Data(r.DT_DOC),
                 "G130");
        WriteRegistroG140(r);
    }
}

void TBloco_G::WriteRegistroG140(const TRegistroG130& Pai) {
    const TRegistro0200List& itens = Bloco_0->Registro0001()->Registro0200;
    for (int i = 0; i < Pai.RegistroG140.Count(); ++i) {
        const TRegistroG140& r = *Pai.RegistroG140.Items(i);
        // Looks the code up in the 0200 list of block 0, so the items must be registered there
        // before block G is written.
        Check(itens.LocalizaRegistro(r.COD_ITEM), "(G-G140) ITENS: O código do item \"%s\" não existe no registro 0200!",
              {r.COD_ITEM});
        AddLinha(LFill("G140") + LFill(r.NUM_ITEM, 3) + LFill(r.COD_ITEM), "G140");
    }
}

void TBloco_G::WriteRegistroG990() {
    // The closing line counts itself, so the total is raised before the text is built. With G001,
    // one G110 and one G125 written, the count goes from 3 to 4 and G990 reports 4. AddLinha would
    // not do, since it counts only after the text has been formed.
    ++FRegistroG990->QTD_LIN_G;
    Add(LFill("G990") + LFill(static_cast<int64_t>(FRegistroG990->QTD_LIN_G), 0));
}

}  // namespace sped
