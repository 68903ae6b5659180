/*
 * Builds block 0 of the SPED Fiscal file, the opening and reference tables, from records the
 * caller fills in beforehand. The New methods hang child records on the parent added last, so the
 * order of those calls decides whose children they are. WriteRegistro0000, WriteRegistro0001 and
 * WriteRegistro0990 are then to be called in that order; the second writes the tables, each child
 * line straight after its parent. Lines pass through Check for their contents and Add for output,
 * while FContador totals them by record code and QTD_LIN_0 for the closing line. LimpaRegistros
 * makes the block ready for another file.
 */
#include "sped/BrioEFDBloco_0.h"

#include "platform/rtl/StrUtils.h"
#include "sped/BrioTXTLinha.h"
#include "sped/BrioTXTUtils.h"

namespace sped {

namespace {

// Gates records and fields that the layout gained over time. The day itself counts: with
// 2017-01-01 as the limit, a period starting that day passes and one starting 2016-12-31 does not,
// even if it ends in 2017.
bool DesdeData(rtl::TDateTime inicio, int ano, int mes, int dia) {
    return inicio >= rtl::EncodeDate(ano, mes, dia);
}

// The country code is compared as text, so both spellings, with and without the leading zero, are
// listed.
bool PaisBrasil(const std::string& codPais) { return codPais == "01058" || codPais == "1058"; }

}  // namespace

TBloco_0::TBloco_0()
    : FRegistro0000(std::make_unique<TRegistro0000>()),
      FRegistro0001(std::make_unique<TRegistro0001>()),
      FRegistro0990(std::make_unique<TRegistro0990>()),
      FContador({"0005", "0015", "0100", "0150", "0175", "0190", "0200", "0205", "0206", "0210", "0220", "0300",
                 "0305", "0400", "0450", "0460", "0500", "0600"}) {}

TBloco_0::~TBloco_0() = default;

// New objects replace the old ones, so pointers and references into the former records are dead
// after this. Both kinds of count restart as well; otherwise the next file would carry on from
// this one's totals.
void TBloco_0::LimpaRegistros() {
    FRegistro0000 = std::make_unique<TRegistro0000>();
    FRegistro0001 = std::make_unique<TRegistro0001>();
    FRegistro0990 = std::make_unique<TRegistro0990>();
    FContador.Zera();
    LimpaConteudo();
}

// The new record goes to the 0150 added last, so it must be asked for before the next 0150 is
// added. With no 0150 at all it throws.
TRegistro0175* TBloco_0::Registro0175New() {
    TRegistro0150List& lista = FRegistro0001->Registro0150;
    if (lista.Count() == 0)
        throw EBrioSPEDFiscalException("O registro 0175 deve ser filho do registro 0150, e não existe nenhum 0150 pai!");
    return lista.Items(lista.Count() - 1)->Registro0175.New();
}

// Finds the parent for the four child kinds of 0200. After product A, a 0205, product B and
// another 0205, the second 0205 belongs to B. Filho only names the child in the exception's
// message.
TRegistro0200* TBloco_0::Ultimo0200(const char* Filho) {
    TRegistro0200List& lista = FRegistro0001->Registro0200;
    if (lista.Count() == 0)
        throw EBrioSPEDFiscalException(std::string("O registro ") + Filho +
                                       " deve ser filho do registro 0200, e não existe nenhum 0200 pai!");
    return lista.Items(lista.Count() - 1);
}

TRegistro0205* TBloco_0::Registro0205New() { return Ultimo0200("0205")->Registro0205.New(); }
TRegistro0206* TBloco_0::Registro0206New() { return Ultimo0200("0206")->Registro0206.New(); }
TRegistro0210* TBloco_0::Registro0210New() { return Ultimo0200("0210")->Registro0210.New(); }
TRegistro0220* TBloco_0::Registro0220New() { return Ultimo0200("0220")->Registro0220.New(); }

TRegistro0305* TBloco_0::Registro0305New() {
    TRegistro0300List& lista = FRegistro0001->Registro0300;
    return &lista.Items(lista.Count() - 1)->Registro0305;
}

// An event that is not set is skipped, and one that leaves the text empty adds nothing, so no
// blank line gets into the file.
void TBloco_0::AddEvento(const TWriteRegistroEvent& Evento) {
    if (!Evento) return;
    std::string texto;
    Evento(texto);
    if (!texto.empty()) Add(texto);
}

// Linha is a copy that the event may rewrite before it is added. The line is counted here, so a
// writer that calls Add directly must raise QTD_LIN_0 itself.
void TBloco_0::AddLinha(std::string Linha, const TWriteRegistroEvent& Evento) {
    if (Evento) Evento(Linha);
    Add(Linha);
    ++FRegistro0990->QTD_LIN_0;
}

void TBloco_0::WriteRegistro0000() {
    const TRegistro0000& r = *FRegistro0000;
    Check(ValidarCNPJ(r.CNPJ), "(0-0000) ENTIDADE: O CNPJ \"%s\" digitado é inválido!", {r.CNPJ});
    Check(ValidarCPF(r.CPF), "(0-0000) ENTIDADE: O CPF \"%s\" digitado é inválido!", {r.CPF});
    Check(ValidarUF(r.UF), "(0-0000) ENTIDADE: A UF \"%s\" digitada é inválido!", {r.UF});
    // The state registration is checked against the UF of the same record, so UF has to be filled
    // in for this check to mean anything.
    Check(ValidarIE(r.IE, r.UF), "(0-0000) ENTIDADE: A inscrição estadual \"%s\" digitada é inválida!", {r.IE});
    Check(ValidarCodMunicipio(r.COD_MUN), "(0-0000) ENTIDADE: O código do município \"%s\" digitado é inválido!",
          {std::to_string(r.COD_MUN)});
    AddLinha(LFill("0000") + LFill(CodVerToStr(r.COD_VER)) + LFill(Ord(r.COD_FIN), 1) + Data(r.DT_INI) +
             Data(r.DT_FIN) + LFill(r.NOME) + LFill(r.CNPJ) + LFill(r.CPF) + LFill(r.UF) + LFill(r.IE) +
             LFill(r.COD_MUN, 7) + LFill(r.IM) + LFill(r.SUFRAMA) + LFill(IndPerfilToStr(r.IND_PERFIL)) +
             LFill(Ord(r.IND_ATIV), 1));
}

void TBloco_0::WriteRegistro0001() {
    const TRegistro0001& r = *FRegistro0001;
    AddLinha(LFill("0001") + LFill(Ord(r.IND_MOV), 0));
    // A block marked as without data consists of its opening and closing lines only: whatever the
    // lists hold is not written.
    if (r.IND_MOV != TBrioIndMov::imComDados) return;
    WriteRegistro0005();
    WriteRegistro0015();
    WriteRegistro0100();
    WriteRegistro0150();
    WriteRegistro0190();
    WriteRegistro0200();
    WriteRegistro0300();
    WriteRegistro0400();
    WriteRegistro0450();
    WriteRegistro0460();
    WriteRegistro0500();
    WriteRegistro0600();
}

void TBloco_0::WriteRegistro0005() {
    const TRegistro0005& r = FRegistro0001->Registro0005;
    // Record 0005 has no state of its own; the postal code is checked against the UF of record
    // 0000, which must be filled in by now.
    const std::string& uf = FRegistro0000->UF;
    Check(ValidarCEP(r.CEP, uf),
          "(0-0005) COMPLEMENTO DA ENTIDADE \"%s\": O CEP \"%s\" digitada é inválido para a unidade de "
          "federação \"%s\"!",
          {r.FANTASIA, r.CEP, uf});
    AddLinha(LFill("0005") + LFill(r.FANTASIA) + LFill(r.CEP, 8) + LFill(r.ENDERECO) + LFill(r.NUM) +
             LFill(r.COMPL) + LFill(r.BAIRRO) + LFill(r.FONE) + LFill(r.FAX) + LFill(r.EMAIL));
    ++FContador["0005"];
}

void TBloco_0::WriteRegistro0015() {
    const TRegistro0015List& lista = FRegistro0001->Registro0015;
    for (int i = 0; i < lista.Count(); ++i) {
        const TRegistro0015& r = *lista.Items(i);
        Check(ValidarUF(r.UF_ST), "(0-0015) CONTRIBUINTE SUBSTITUTO: A UF \"%s\" digitada é inválido!", {r.UF_ST});
        Check(ValidarIE(r.IE_ST, r.UF_ST),
              "(0-0015) CONTRIBUINTE SUBSTITUTO: A Inscrição Estadual \"%s\" digitada é inválida!", {r.IE_ST});
        AddLinha(LFill("0015") + LFill(r.UF_ST) + LFill(r.IE_ST));
        ++FContador["0015"];
    }
}

void TBloco_0::WriteRegistro0100() {
    const TRegistro0100& r = FRegistro0001->Registro0100;
    Check(ValidarCPF(r.CPF), "(0-0100) CONTADOR: %s, o CPF \"%s\" digitado é inválido!", {r.NOME, r.CPF});
    Check(ValidarCNPJ(r.CNPJ), "(0-0100) CONTADOR: %s, o CNPJ \"%s\" digitado é inválido!", {r.NOME, r.CNPJ});
    Check(ValidarCodMunicipio(r.COD_MUN), "(0-0100) CONTADOR: %s, o código do município \"%s\" digitado é inválido!",
          {r.NOME, std::to_string(r.COD_MUN)});
    Check(!r.NOME.empty(), "(0-0100) CONTADOR: O nome do contabilista/escritório é obrigatório!");
    AddLinha(LFill("0100") + LFill(r.NOME) + LFill(r.CPF) + LFill(r.CRC) + LFill(r.CNPJ) + LFill(r.CEP, 8) +
             LFill(r.ENDERECO) + LFill(r.NUM) + LFill(r.COMPL) + LFill(r.BAIRRO) + LFill(r.FONE) + LFill(r.FAX) +
             LFill(r.EMAIL) + LFill(r.COD_MUN, 7));
    // Set, not raised: the block holds a single 0100 record, not a list.
    FContador["0100"] = 1;
}

void TBloco_0::WriteRegistro0150() {
    const TRegistro0150List& lista = FRegistro0001->Registro0150;
    for (int i = 0; i < lista.Count(); ++i) {
        const TRegistro0150& r = *lista.Items(i);
        // Either document may be missing, so each is checked only when filled in. The messages
        // below join CNPJ and CPF to show whichever is there.
        if (!r.CNPJ.empty())
            Check(ValidarCNPJ(r.CNPJ), "(0-0150) %s-%s, o CNPJ \"%s\" digitado é inválido!", {r.COD_PART, r.NOME, r.CNPJ});
        if (!r.CPF.empty())
            Check(ValidarCPF(r.CPF), "(0-0150) %s-%s, o CPF \"%s\" digitado é inválido!", {r.COD_PART, r.NOME, r.CPF});
        Check(!r.NOME.empty(), "(0-0150) O nome do participante com CPF/CNPJ %s é obrigatório!", {r.CNPJ + r.CPF});
        Check(!r.ENDERECO.empty(), "(0-150) O Endereço do participante \"%s - %s - CPF/CNPJ %s\" é obrigatório!",
              {r.COD_PART, r.NOME, r.CNPJ + r.CPF});
        // Outside Brazil the municipality is left out, but its delimiter stays, so that the fields
        // after it keep their positions.
        const std::string codMun = PaisBrasil(r.COD_PAIS) ? LFill(r.COD_MUN, 7) : Delimitador;
        AddLinha(LFill("0150") + LFill(r.COD_PART) + LFill(r.NOME) + LFill(r.COD_PAIS) + LFill(r.CNPJ) +
                 LFill(r.CPF) + LFill(r.IE) + codMun + LFill(r.SUFRAMA) + LFill(r.ENDERECO) + LFill(r.NUM) +
                 LFill(r.COMPL) + LFill(r.BAIRRO));
        ++FContador["0150"];
        // Child lines carry no key of their parent; they belong to it by following it directly,
        // before the next 0150.
        WriteRegistro0175(r);
    }
}

void TBloco_0::WriteRegistro0175(const TRegistro0150& Pai) {
    for (int i = 0; i < Pai.Registro0175.Count(); ++i) {
        const TRegistro0175& r = *Pai.Registro0175.Items(i);
        Check(rtl::DateOf(r.DT_ALT) >= rtl::DateOf(DT_INI) && rtl::DateOf(r.DT_ALT) <= rtl::DateOf(DT_FIN),
              "(0-0175) ALTERAÇÃO NO CADASTRO DE CLIENTES/FORNECEDORES: A data da alteração deve estar no "
              "intervalo de: %s a %s!",
              {rtl::DateToStr(DT_INI), rtl::DateToStr(DT_FIN)});
        AddLinha(LFill("0175") + Data(r.DT_ALT) + LFill(r.NR_CAMPO, 2) + LFill(r.CONT_ANT));
        ++FContador["0175"];
    }
}

void TBloco_0::WriteRegistro0190() {
    const TRegistro0190List& lista = FRegistro0001->Registro0190;
    for (int i = 0; i < lista.Count(); ++i) {
        const TRegistro0190& r = *lista.Items(i);
        AddLinha(LFill("0190") + LFill(r.UNID) + LFill(r.DESCR));
        ++FContador["0190"];
    }
}

void TBloco_0::WriteRegistro0200() {
    TRegistro0200List& lista = FRegistro0001->Registro0200;
    // Worked out once, as the period is the same for all products. From 2017 on each 0200 line has
    // one more field at its end, the CEST, which goes out even when empty.
    const bool comCest = DesdeData(DT_INI, 2017, 1, 1);
    AddEvento(OnBeforeWriteRegistro0200);
    // One line per product: its fields go straight into the line.
    std::string engine;  // what went through the engine
    TLinhaTXT campos(*this, engine);
    for (int i = 0; i < lista.Count(); ++i) {
        TRegistro0200& r = *lista.Items(i);
        if (!r.COD_GEN.empty()) {
            // The padded code is stored back in the record, so the caller's list is changed by
            // writing: "1" stays "01" afterwards. This is why the list is not const here.
            r.COD_GEN = PreencherZerosEsquerda(r.COD_GEN, 2);
            Check(ValidarCodGenero(r.COD_GEN), "(0-0200) O código do gênero \"%s\" digitado é inválido! Produto %s %s",
                  {r.COD_GEN, r.COD_BARRA, r.DESCR_ITEM});
        }
        // One line object serves all the products, so the line must be handed on before the next
        // turn starts it over.
        campos.Recomeca();
        campos.Texto("0200");
        for (const std::string* t : {&r.COD_ITEM, &r.DESCR_ITEM, &r.COD_BARRA, &r.COD_ANT_ITEM, &r.UNID_INV})
            campos.Texto(*t);
        campos.Texto(TipoItemToStr(r.TIPO_ITEM));
        for (const std::string* t : {&r.COD_NCM, &r.EX_IPI, &r.COD_GEN, &r.COD_LST}) campos.Texto(*t);
        // VLFill returns a finished field, so it goes in through Pronto instead of Texto.
        campos.Pronto(VLFill(r.ALIQ_ICMS, 6, 2));
        if (comCest) campos.Texto(r.CEST);
        // Only an event needs a std::string it can change. Without one the line goes straight to
        // Add, which spares that copy but bypasses AddLinha, hence the count raised by hand.
        if (OnWriteRegistro0200) {
            AddLinha(std::string(campos.Linha()), OnWriteRegistro0200);
        } else {
            Add(campos.Linha());
            ++FRegistro0990->QTD_LIN_0;
        }
        ++FContador["0200"];
        // The children follow their product's line at once, in ascending record order, as their
        // place in the file is what ties them to it.
        WriteRegistro0205(r);
        WriteRegistro0206(r);
        WriteRegistro0210(r);
        WriteRegistro0220(r);
    }
    AddEvento(OnAfterWriteRegistro0200);
}

void TBloco_0::WriteRegistro0205(const TRegistro0200& Pai) {
    for (int i = 0; i < Pai.Registro0205.Count(); ++i) {
        const TRegistro0205& r = *Pai.Registro0205.Items(i);
        AddLinha(LFill("0205") + LFill(r.DESCR_ANT_ITEM) + Data(r.DT_INI) + Data(r.DT_FIN) + LFill(r.COD_ANT_ITEM));
        ++FContador["0205"];
    }
}

void TBloco_0::WriteRegistro0206(const TRegistro0200& Pai) {
    // This pair of events runs once for each product, even one without any 0206, and not once for
    // the whole file as with 0200.
    AddEvento(OnBeforeWriteRegistro0206);
    for (int i = 0; i < Pai.Registro0206.Count(); ++i) {
        const TRegistro0206& r = *Pai.Registro0206.Items(i);
        AddLinha(LFill("0206") + LFill(r.COD_COMB), OnWriteRegistro0206);
        ++FContador["0206"];
    }
    AddEvento(OnAfterWriteRegistro0206);
}

void TBloco_0::WriteRegistro0210(const TRegistro0200& Pai) {
    // For periods starting before 2015 the 0210 records are passed over silently, even if the
    // caller added some.
    if (!DesdeData(DT_INI, 2015, 1, 1)) return;
    for (int i = 0; i < Pai.Registro0210.Count(); ++i) {
        const TRegistro0210& r = *Pai.Registro0210.Items(i);
        AddLinha(LFill("0210") + LFill(r.COD_ITEM_COMP) + DFill(r.QTD_COMP, 6) + DFill(r.PERDA, 4));
        ++FContador["0210"];
    }
}

void TBloco_0::WriteRegistro0220(const TRegistro0200& Pai) {
    for (int i = 0; i < Pai.Registro0220.Count(); ++i) {
        const TRegistro0220& r = *Pai.Registro0220.Items(i);
        AddLinha(LFill("0220") + LFill(r.UNID_CONV) + DFill(r.FAT_CONV, 6));
        ++FContador["0220"];
    }
}

void TBloco_0::WriteRegistro0300() {
    if (!DesdeData(DT_INI, 2010, 7, 1)) return;
    const TRegistro0300List& lista = FRegistro0001->Registro0300;
    for (int i = 0; i < lista.Count(); ++i) {
        const TRegistro0300& r = *lista.Items(i);
        AddLinha(LFill("0300") + LFill(r.COD_IND_BEM) + LFill(r.IDENT_MERC, 1) + LFill(r.DESCR_ITEM) +
                 LFill(r.COD_PRNC) + LFill(r.COD_CTA) + DFill(r.NR_PARC, 0));
        ++FContador["0300"];
        const TRegistro0305& f = r.Registro0305;
        // Each 0300 holds its 0305 as a member, so there is always one; it counts as filled in
        // only when both the cost centre and the function are there, and otherwise gets no line
        // and no count.
        if (!f.COD_CCUS.empty() && !f.FUNC.empty()) {
            AddLinha(LFill("0305") + LFill(f.COD_CCUS) + LFill(f.FUNC) + DFill(f.VIDA_UTIL, 0));
            ++FContador["0305"];
        }
    }
}

void TBloco_0::WriteRegistro0400() {
    const TRegistro0400List& lista = FRegistro0001->Registro0400;
    for (int i = 0; i < lista.Count(); ++i) {
        const TRegistro0400& r = *lista.Items(i);
        AddLinha(LFill("0400") + LFill(r.COD_NAT) + LFill(r.DESCR_NAT));
        ++FContador["0400"];
    }
}

void TBloco_0::WriteRegistro0450() {
    const TRegistro0450List& lista = FRegistro0001->Registro0450;
    for (int i = 0; i < lista.Count(); ++i) {
        const TRegistro0450& r = *lista.Items(i);
        AddLinha(LFill("0450") + LFill(r.COD_INF) + LFill(r.TXT));
        ++FContador["0450"];
    }
}

void TBloco_0::WriteRegistro0460() {
    const TRegistro0460List& lista = FRegistro0001->Registro0460;
    for (int i = 0; i < lista.Count(); ++i) {
        const TRegistro0460& r = *lista.Items(i);
        AddLinha(LFill("0460") + LFill(r.COD_OBS) + LFill(r.TXT));
        ++FContador["0460"];
    }
}

void TBloco_0::WriteRegistro0500() {
    // Leaving before AddEvento means that for periods starting before July 2010 the events of 0500
    // do not run either.
    if (!DesdeData(DT_INI, 2010, 7, 1)) return;
    const TRegistro0500List& lista = FRegistro0001->Registro0500;
    AddEvento(OnBeforeWriteRegistro0500);
    for (int i = 0; i < lista.Count(); ++i) {
        const TRegistro0500& r = *lista.Items(i);
        Check(!r.COD_NAT_CC.empty() && rtl::Pos(r.COD_NAT_CC, "01,02,03,04,05,09,10,99") > 0,
              "(0-0500) O código da natureza da conta/grupo de contas \"%s\" digitado é inválido!", {r.COD_NAT_CC});
        Check(r.IND_CTA == "S" || r.IND_CTA == "A",
              "(0-0500) O indicador \"%s\" do tipo de conta, deve ser informado  S ou A!", {r.IND_CTA});
        AddLinha(LFill("0500") + Data(r.DT_ALT) + LFill(r.COD_NAT_CC, 2) + LFill(r.IND_CTA, 1) + LFill(r.NIVEL) +
                     LFill(r.COD_CTA) + LFill(r.NOME_CTA),
                 OnWriteRegistro0500);
        ++FContador["0500"];
    }
    AddEvento(OnAfterWriteRegistro0500);
}

// There is no starting date here, so both events run whenever WriteRegistro0001 gets this far,
// even with an empty list.
void TBloco_0::WriteRegistro0600() {
    const TRegistro0600List& lista = FRegistro0001->Registro0600;
    AddEvento(OnBeforeWriteRegistro0600);
    for (int i = 0; i < lista.Count(); ++i) {
        const TRegistro0600& r = *lista.Items(i);
        AddLinha(LFill("0600") + Data(r.DT_ALT) + LFill(r.COD_CCUS) + LFill(r.CCUS), OnWriteRegistro0600);
        ++FContador["0600"];
    }
    AddEvento(OnAfterWriteRegistro0600);
}

void TBloco_0::WriteRegistro0990() {
    AddEvento(OnBeforeWriteRegistro0990);
    // The closing line counts itself, so the total is raised before the text is made: after 10
    // lines it says 11. A second call without LimpaRegistros would go on from there.
    ++FRegistro0990->QTD_LIN_0;
    std::string linha = LFill("0990") + LFill(static_cast<int64_t>(FRegistro0990->QTD_LIN_0), 0);
    // The event gets the line with the total already in it and may still change it; Add is called
    // directly because AddLinha would count the line twice.
    if (OnWriteRegistro0990) OnWriteRegistro0990(linha);
    Add(linha);
    AddEvento(OnAfterWriteRegistro0990);
}

}  // namespace sped
