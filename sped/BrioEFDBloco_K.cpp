/*
 * Writes the production and stock tree, checking records against the period rules as it goes.
 * WriteRegistroK001 starts the walk, each K100 writes its own children in register order, and
 * grandchildren follow their parent line directly. A failed check throws before the offending line
 * is added, but lines added earlier stay in the content, so a caller that catches the exception
 * must discard or clear the block. Bloco_0 supplies the overall period and must be set before a
 * block with data is written.
 */
#include "sped/BrioEFDBloco_K.h"

#include "platform/rtl/StrUtils.h"
#include "sped/BrioEFDBloco_0.h"

namespace sped {

namespace {

const char* const kForaDoK100 =
    "A data deve estar compreendida no período informado nos campos DT_INI e DT_FIN do Registro K100";

// Throws when the condition is false, so each call states what must hold, not what is wrong.
void Exige(bool Condicao, const char* Mensagem) {
    if (!Condicao) throw rtl::Exception(Mensagem);
}

// Both ends belong to the period: for 1 to 31 January, 1 and 31 January pass and 1 February fails.
// An unset date, held as 0, falls before any ordinary period and fails too.
bool Dentro(rtl::TDateTime Data, const TRegistroK100& Periodo) {
    return Data >= Periodo.DT_INI && Data <= Periodo.DT_FIN;
}

}  // namespace

// This order matches the order in which WriteRegistroK100 visits the registers; change both
// together, since the 9900 rows follow the list here.
TBloco_K::TBloco_K()
    : FRegistroK001(std::make_unique<TRegistroK001>()),
      FRegistroK990(std::make_unique<TRegistroK990>()),
      FContador({"K100", "K200", "K210", "K215", "K220", "K230", "K235", "K250", "K255", "K260",
                 "K265", "K270", "K275", "K280"}) {}

TBloco_K::~TBloco_K() = default;

// Destroys every record in the tree, so pointers handed out by the New methods must not be used
// afterwards.
void TBloco_K::LimpaRegistros() {
    FRegistroK001 = std::make_unique<TRegistroK001>();
    FRegistroK990 = std::make_unique<TRegistroK990>();
    FContador.Zera();
    LimpaConteudo();
}

// Goes down two levels: Ultimo picks the K100 and UltimoPai the K210 inside it. A K210 under
// another K100 is not considered, so children must be added while their parents are the current
// ones.
TRegistroK215* TBloco_K::RegistroK215New() {
    return UltimoPai(Ultimo(FRegistroK001->RegistroK100)->RegistroK210, "K215", "K210")->RegistroK215.New();
}
TRegistroK235* TBloco_K::RegistroK235New() {
    return UltimoPai(Ultimo(FRegistroK001->RegistroK100)->RegistroK230, "K235", "K230")->RegistroK235.New();
}
TRegistroK255* TBloco_K::RegistroK255New() {
    return UltimoPai(Ultimo(FRegistroK001->RegistroK100)->RegistroK250, "K255", "K250")->RegistroK255.New();
}
TRegistroK265* TBloco_K::RegistroK265New() {
    return UltimoPai(Ultimo(FRegistroK001->RegistroK100)->RegistroK260, "K265", "K260")->RegistroK265.New();
}
TRegistroK275* TBloco_K::RegistroK275New() {
    return UltimoPai(Ultimo(FRegistroK001->RegistroK100)->RegistroK270, "K275", "K270")->RegistroK275.New();
}

void TBloco_K::AddLinha(const std::string& Linha, const char* Registro) {
    Add(Linha);
    ++FRegistroK990->QTD_LIN_K;
    // K001 arrives with nullptr and so counts in QTD_LIN_K alone; a code missing from the
    // constructor's list would throw here.
    if (Registro) ++FContador[Registro];
}

void TBloco_K::WriteRegistroK001() {
    AddLinha(LFill("K001") + LFill(Ord(FRegistroK001->IND_MOV), 0), nullptr);
    // With imSemDados the K100 records are neither checked nor written, even when the list holds
    // some.
    if (FRegistroK001->IND_MOV == TBrioIndMov::imComDados) WriteRegistroK100();
}

void TBloco_K::WriteRegistroK100() {
    Cada(FRegistroK001->RegistroK100, [&](const TRegistroK100& r) {
        // Compares with the period of Bloco_0, not with dates of this block. In a January file, a
        // K100 from 1 to 15 January passes and one starting on 31 December is refused.
        Exige(r.DT_INI >= Bloco_0->DT_INI && r.DT_INI <= Bloco_0->DT_FIN, "A data inicial está fora do periodo do EFD!");
        Exige(r.DT_FIN >= Bloco_0->DT_INI && r.DT_FIN <= Bloco_0->DT_FIN, "A data final está fora do periodo do EFD!");
        AddLinha(LFill("K100") + Data(r.DT_INI) + Data(r.DT_FIN), "K100");
        // The children go out right after their K100 line, so with two K100 periods all the rows
        // of the first come before the second.
        WriteRegistroK200(r);
        WriteRegistroK210(r);
        WriteRegistroK220(r);
        WriteRegistroK230(r);
        WriteRegistroK250(r);
        WriteRegistroK260(r);
        WriteRegistroK270(r);
        WriteRegistroK280(r);
    });
}

void TBloco_K::WriteRegistroK200(const TRegistroK100& Pai) {
    Cada(Pai.RegistroK200, [&](const TRegistroK200& r) {
        // Equality is strict: for a K100 ending on 31 January, a stock date of 30 January is
        // refused.
        Exige(r.DT_EST == Pai.DT_FIN,
              "A data do estoque deve ser igual à data final do período de apuração – campo DT_FIN do Registro K100");
        // Trim makes a COD_PART of blanks count as missing. A record left at the default IND_EST
        // needs none.
        Exige(r.IND_EST == TBrioIndEstoque::estPropInformantePoder || !rtl::Trim(r.COD_PART).empty(),
              "O campo COD_PART será obrigatório conforme informação do campo IND_EST");
        AddLinha(LFill("K200") + Data(r.DT_EST) + LFill(r.COD_ITEM) + Qtd(r.QTD) + LFill(Ord(r.IND_EST), 0) +
                     LFill(r.COD_PART),
                 "K200");
    });
}

void TBloco_K::WriteRegistroK210(const TRegistroK100& Pai) {
    Cada(Pai.RegistroK210, [&](const TRegistroK210& r) {
        // Together with the last check below, this leaves three valid shapes: all three order
        // fields empty, number and start date, or number with both dates. A start date without a
        // number, or the reverse, is refused.
        Exige((r.COD_DOC_OS.empty() && r.DT_FIN_OS == 0) || r.DT_INI_OS != 0,
              "O campo DT_INI_OS será obrigatório conforme informação do campo COD_DOC_OS ou DT_FIN_OS");
        // There is no lower limit, so an order may have begun before the period: with a K100 for
        // January, 20 December to 15 January passes, while an end on 5 February is refused by the
        // next check. An empty start date, 0, passes as well.
        Exige(r.DT_INI_OS <= Pai.DT_FIN, kForaDoK100);
        Exige(r.DT_FIN_OS == 0 || Dentro(r.DT_FIN_OS, Pai), kForaDoK100);
        Exige(r.DT_FIN_OS == 0 || r.DT_INI_OS <= r.DT_FIN_OS, "O campo DT_INI_OS não pode ser maior do que o campo DT_FIN_OS");
        Exige((r.DT_INI_OS == 0 && r.DT_FIN_OS == 0) || !r.COD_DOC_OS.empty(),
              "O campo COD_DOC_OS será obrigatório conforme informação do campo DT_INI_OS ou DT_FIN_OS");
        AddLinha(LFill("K210") + Data(r.DT_INI_OS) + Data(r.DT_FIN_OS) + LFill(r.COD_DOC_OS) + LFill(r.COD_ITEM_ORI) +
                     Qtd(r.QTD_ORI),
                 "K210");
        Cada(r.RegistroK215, [&](const TRegistroK215& f) {
            AddLinha(LFill("K215") + LFill(f.COD_ITEM_DES) + Qtd(f.QTD_DES), "K215");
        });
    });
}

void TBloco_K::WriteRegistroK220(const TRegistroK100& Pai) {
    Cada(Pai.RegistroK220, [&](const TRegistroK220& r) {
        // The date is mandatory in practice, since an unset one lies outside the period.
        Exige(Dentro(r.DT_MOV, Pai), kForaDoK100);
        AddLinha(LFill("K220") + Data(r.DT_MOV) + LFill(r.COD_ITEM_ORI) + LFill(r.COD_ITEM_DEST) + Qtd(r.QTD), "K220");
    });
}

void TBloco_K::WriteRegistroK230(const TRegistroK100& Pai) {
    Cada(Pai.RegistroK230, [&](const TRegistroK230& r) {
        // Same pairing rule as in K210: the order number and start date come together, and an end
        // date requires both.
        Exige((r.COD_DOC_OP.empty() && r.DT_FIN_OP == 0) || r.DT_INI_OP != 0,
              "O campo DT_INI_OP será obrigatório conforme informação do campo COD_DOC_OP ou DT_FIN_OP");
        Exige((r.DT_INI_OP == 0 && r.DT_FIN_OP == 0) || !r.COD_DOC_OP.empty(),
              "O campo COD_DOC_OP será obrigatório conforme informação do campo DT_INI_OP ou DT_FIN_OP");
        AddLinha(LFill("K230") + Data(r.DT_INI_OP) + Data(r.DT_FIN_OP) + LFill(r.COD_DOC_OP) + LFill(r.COD_ITEM) +
                     Qtd(r.QTD_ENC),
                 "K230");
        Cada(r.RegistroK235, [&](const TRegistroK235& f) {
            // Consumption is measured against the order's start, so the same day is accepted. An
            // order without a start date holds 0 there, which any ordinary date satisfies. On
            // failure the K230 line is already in the content.
            Exige(f.DT_SAIDA >= r.DT_INI_OP,
                  "A data de saída deve ser igual ou posterior ao início da produção, informado em DT_INI_OP do "
                  "Registro K230");
            AddLinha(LFill("K235") + Data(f.DT_SAIDA) + LFill(f.COD_ITEM) + Qtd(f.QTD) + LFill(f.COD_INS_SUBST), "K235");
        });
    });
}

void TBloco_K::WriteRegistroK250(const TRegistroK100& Pai) {
    Cada(Pai.RegistroK250, [&](const TRegistroK250& r) {
        // Production is dated by a single day, which must lie within the K100 period, ends
        // included.
        Exige(Dentro(r.DT_PROD, Pai), kForaDoK100);
        AddLinha(LFill("K250") + Data(r.DT_PROD) + LFill(r.COD_ITEM) + Qtd(r.QTD), "K250");
        Cada(r.RegistroK255, [&](const TRegistroK255& f) {
            AddLinha(LFill("K255") + Data(f.DT_CONS) + LFill(f.COD_ITEM) + Qtd(f.QTD) + LFill(f.COD_INS_SUBST), "K255");
        });
    });
}

void TBloco_K::WriteRegistroK260(const TRegistroK100& Pai) {
    Cada(Pai.RegistroK260, [&](const TRegistroK260& r) {
        Exige(Dentro(r.DT_SAIDA, Pai),
              "A data de saída deve estar compreendida no período informado nos campos DT_INI e DT_FIN do Registro "
              "K100");
        // The order and item codes come before the dates here, unlike in K210 and K230; field
        // position is what gives each value its meaning.
        AddLinha(LFill("K260") + LFill(r.COD_OP_OS) + LFill(r.COD_ITEM) + Data(r.DT_SAIDA) + Qtd(r.QTD_SAIDA) +
                     Data(r.DT_RET) + Qtd(r.QTD_RET),
                 "K260");
        Cada(r.RegistroK265, [&](const TRegistroK265& f) {
            AddLinha(LFill("K265") + LFill(f.COD_ITEM) + Qtd(f.QTD_CONS) + Qtd(f.QTD_RET), "K265");
        });
    });
}

void TBloco_K::WriteRegistroK270(const TRegistroK100& Pai) {
    Cada(Pai.RegistroK270, [&](const TRegistroK270& r) {
        // Positive and negative corrections have separate fields, and both are written whichever
        // one was filled.
        AddLinha(LFill("K270") + Data(r.DT_INI_AP) + Data(r.DT_FIN_AP) + LFill(r.COD_OP_OS) + LFill(r.COD_ITEM) +
                     Qtd(r.QTD_COR_POS) + Qtd(r.QTD_COR_NEG) + LFill(r.ORIGEM),
                 "K270");
        Cada(r.RegistroK275, [&](const TRegistroK275& f) {
            AddLinha(LFill("K275") + LFill(f.COD_ITEM) + Qtd(f.QTD_COR_POS) + Qtd(f.QTD_COR_NEG) +
                         LFill(f.COD_INS_SUBST),
                     "K275");
        });
    });
}

void TBloco_K::WriteRegistroK280(const TRegistroK100& Pai) {
    Cada(Pai.RegistroK280, [&](const TRegistroK280& r) {
        // The mirror of K200: a correction must point to stock earlier than the period. For a K100
        // starting on 1 January, 31 December passes and 1 January does not.
        Exige(r.DT_EST < Pai.DT_INI,
              "A data do estoque que está sendo corrigido deve ser anterior à data informada no campo DT_INI do "
              "Registro K100");
        AddLinha(LFill("K280") + Data(r.DT_EST) + LFill(r.COD_ITEM) + Qtd(r.QTD_COR_POS) + Qtd(r.QTD_COR_NEG) +
                     LFill(Ord(r.IND_EST), 0) + LFill(r.COD_PART),
                 "K280");
    });
}

void TBloco_K::WriteRegistroK990() {
    // The total has to include this line, so it rises before the text is built. Call this once,
    // after WriteRegistroK001; a second call would count another line.
    ++FRegistroK990->QTD_LIN_K;
    Add(LFill("K990") + LFill(static_cast<int64_t>(FRegistroK990->QTD_LIN_K), 0));
}

}  // namespace sped
