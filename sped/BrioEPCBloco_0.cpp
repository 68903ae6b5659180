/*
 * Builds block 0 in memory and turns it into register lines. The New methods hang establishments
 * under 0001, and participants, units and items under the newest establishment, so a 0140 has to
 * exist before its children. WriteRegistroInicial puts out 0000; WriteRegistros walks the tree
 * under 0001, passing tax numbers to Check ahead of the line that carries them.
 */
#include "sped/BrioEPCBloco_0.h"

#include "sped/BrioTXTUtils.h"

namespace sped::epc {

TBloco_0::TBloco_0() : TBlocoEPC("0001", "0990", {"0100", "0110", "0140", "0150", "0190", "0200"}, "0000") {
    // Called here because the base constructor cannot reach this override: while TBlocoEPC is
    // being built, the object is not yet a TBloco_0. Without the call both register pointers would
    // stay null.
    NovosRegistros();
}

TBloco_0::~TBloco_0() = default;

// Replacing the two roots destroys the old registers with everything under them, so pointers
// obtained earlier from this block must not be used afterwards.
void TBloco_0::NovosRegistros() {
    FRegistro0000 = std::make_unique<TRegistro0000>();
    FRegistro0001 = std::make_unique<TRegistro0001>();
}

// The parent is the last 0140 created, not one picked by its code: with two establishments Count()
// is 2 and Items(1) is returned. Filho only names the child in the message when there is no 0140.
TRegistro0140& TBloco_0::Ultimo0140(const char* Filho) {
    TRegistro0140List& lista = FRegistro0001->Registro0140;
    if (lista.Count() == 0)
        throw EBrioSPEDPisCofinsException(std::string("O registro ") + Filho +
                                          " deve ser filho do registro 0140, e não existe nenhum 0140 pai!");
    return *lista.Items(lista.Count() - 1);
}

TRegistro0150* TBloco_0::Registro0150New() { return Ultimo0140("0150").Registro0150.New(); }
TRegistro0190* TBloco_0::Registro0190New() { return Ultimo0140("0190").Registro0190.New(); }
TRegistro0200* TBloco_0::Registro0200New() { return Ultimo0140("0200").Registro0200.New(); }

void TBloco_0::WriteRegistroInicial() {
    const TRegistro0000& r = *FRegistro0000;
    Check(ValidarCNPJ(r.CNPJ), "(0-0000) ENTIDADE: O CNPJ \"%s\" digitado é inválido!", {r.CNPJ});
    Check(ValidarUF(r.UF), "(0-0000) ENTIDADE: A UF \"%s\" digitada é inválida!", {r.UF});
    Check(ValidarCodMunicipio(r.COD_MUN), "(0-0000) ENTIDADE: O código do município \"%s\" digitado é inválido!",
          {std::to_string(r.COD_MUN)});
    // vlNenhum is the default of COD_VER, so the condition is false when the caller never set a
    // version.
    Check(r.COD_VER != TBrioVersaoLeiaute::vlNenhum, "(0-0000) ENTIDADE: A versão do leiaute não foi informada!");
    AddLinha("0000", Texto(VersaoLeiauteToStr(r.COD_VER)) + Inteiro(Ord(r.TIPO_ESCRIT)) +
                         Texto(IndSitEspToStr(r.IND_SIT_ESP)) + Texto(r.NUM_REC_ANTERIOR) + Data(r.DT_INI) +
                         Data(r.DT_FIN) + Texto(r.NOME) + Texto(r.CNPJ) + Texto(r.UF) + Inteiro(r.COD_MUN) +
                         Texto(r.SUFRAMA) + Texto(IndNatPJToStr(r.IND_NAT_PJ)) +
                         Texto(IndAtividadeToStr(r.IND_ATIV)));
}

void TBloco_0::WriteRegistros() {
    const TRegistro0001& a = *FRegistro0001;
    const TRegistro0100& c = a.Registro0100;
    // An empty CPF or CNPJ passes through the short circuit; a filled one has to be valid.
    Check(c.CPF.empty() || ValidarCPF(c.CPF), "(0-0100) CONTADOR: O CPF \"%s\" digitado é inválido!", {c.CPF});
    Check(c.CNPJ.empty() || ValidarCNPJ(c.CNPJ), "(0-0100) CONTADOR: O CNPJ \"%s\" digitado é inválido!", {c.CNPJ});
    AddLinha("0100", Texto(c.NOME) + Texto(c.CPF) + Texto(c.CRC) + Texto(c.CNPJ) + Texto(c.CEP) + Texto(c.ENDERECO) +
                         Texto(c.NUM) + Texto(c.COMPL) + Texto(c.BAIRRO) + Texto(c.FONE) + Texto(c.FAX) +
                         Texto(c.EMAIL) + Inteiro(c.COD_MUN, true));
    const TRegistro0110& g = a.Registro0110;
    AddLinha("0110", Texto(CodIncTribToStr(g.COD_INC_TRIB)) + Texto(IndAproCredToStr(g.IND_APRO_CRED)) +
                         Texto(CodTipoContToStr(g.COD_TIPO_CONT)) + Texto(IndRegCumToStr(g.IND_REG_CUM)));
    // The nesting fixes the line order, with children right after their own establishment: one
    // with two participants, one unit and three items gives 0140, 0150 twice, 0190, then 0200
    // three times, before the next 0140.
    Cada(a.Registro0140, [&](const TRegistro0140& e) {
        Check(ValidarCNPJ(e.CNPJ), "(0-0140) ESTABELECIMENTO \"%s\": O CNPJ \"%s\" digitado é inválido!",
              {e.COD_EST, e.CNPJ});
        AddLinha("0140", Texto(e.COD_EST) + Texto(e.NOME) + Texto(e.CNPJ) + Texto(e.UF) + Texto(e.IE) +
                             Inteiro(e.COD_MUN) + Texto(e.IM) + Texto(e.SUFRAMA));
        Cada(e.Registro0150, [&](const TRegistro0150& r) {
            Check(r.CNPJ.empty() || ValidarCNPJ(r.CNPJ), "(0-0150) PARTICIPANTE \"%s\": O CNPJ \"%s\" é inválido!",
                  {r.COD_PART, r.CNPJ});
            Check(r.CPF.empty() || ValidarCPF(r.CPF), "(0-0150) PARTICIPANTE \"%s\": O CPF \"%s\" é inválido!",
                  {r.COD_PART, r.CPF});
            AddLinha("0150", Texto(r.COD_PART) + Texto(r.NOME) + Texto(r.COD_PAIS) + Texto(r.CNPJ) + Texto(r.CPF) +
                                 Texto(r.IE) + Inteiro(r.COD_MUN, true) + Texto(r.SUFRAMA) + Texto(r.ENDERECO) +
                                 Texto(r.NUM) + Texto(r.COMPL) + Texto(r.BAIRRO));
        });
        Cada(e.Registro0190, [&](const TRegistro0190& r) { AddLinha("0190", Texto(r.UNID) + Texto(r.DESCR)); });
        Cada(e.Registro0200, [&](const TRegistro0200& r) {
            AddLinha("0200", Texto(r.COD_ITEM) + Texto(r.DESCR_ITEM) + Texto(r.COD_BARRA) + Texto(r.COD_ANT_ITEM) +
                                 Texto(r.UNID_INV) + Texto(TipoItemToStr(r.TIPO_ITEM)) + Texto(r.COD_NCM) +
                                 Texto(r.EX_IPI) + Texto(r.COD_GEN) + Texto(r.COD_LST) + Valor(r.ALIQ_ICMS));
        });
    });
}

}  // namespace sped::epc
