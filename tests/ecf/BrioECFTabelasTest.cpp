// The printer's tables, their text forms and the buyer.
#include <gtest/gtest.h>

#include "ecf/BrioECFErro.h"
#include "ecf/BrioECFTabelas.h"
#include "ecf/BrioInformacoes.h"
#include "platform/rtl/SysUtils.h"
#include "tests/ecf/BrioECFTestDriver.h"

using namespace ecf;
using ecftest::Mensagem;

namespace {

// SetTipo and SetAsString are both expected to raise this exact text, so reading a record has to
// pass through the same type check as the setter.
const char* const kMsgTipo = "Valores válidos para TBrioECFAliquota.Tipo: \"T\" - ICMS ou \"S\" - ISS";

}  // namespace

TEST(BrioECFTabelas, AliquotasNumeramSequenciaETipoValida) {
    TBrioECFAliquotas lista;
    for (int i = 0; i < 3; ++i) lista.New();
    EXPECT_EQ(lista[0]->Sequencia, 1);
    EXPECT_EQ(lista[1]->Sequencia, 2);
    EXPECT_EQ(lista[2]->Sequencia, 3);

    // SetTipo normalises before it checks: a lower-case letter is upper-cased and a blank becomes
    // 'T'. A letter outside the pair raises before anything is stored, so the earlier 'S'
    // survives.
    TBrioECFAliquota& a = *lista[0];
    a.SetTipo('s');
    EXPECT_EQ(a.Tipo(), 'S');
    a.SetTipo(' ');
    EXPECT_EQ(a.Tipo(), 'T');
    a.SetTipo('S');
    EXPECT_EQ(Mensagem([&] { a.SetTipo('X'); }), kMsgTipo);
    EXPECT_EQ(a.Tipo(), 'S');  // kept

    // The non-taxed totaliser takes its type strictly: the lower-case letter and the blank that a
    // rate accepts both raise here, and the default 'T' stays.
    TBrioECFTotalizadorNaoTributado t;
    EXPECT_THROW(t.SetTipo('s'), EBrioECFErro);
    EXPECT_THROW(t.SetTipo(' '), EBrioECFErro);
    EXPECT_EQ(t.Tipo(), 'T');
}

TEST(BrioECFTabelas, ListaQueNaoPossuiNaoRenumeraNemLibera) {
    TBrioECFAliquotas dona;
    // Passing false makes a list that merely refers to its entries: Add must not renumber them and
    // Clear must not free them. The entry sits first in this list yet keeps Sequencia 2.
    TBrioECFAliquotas vista(false);
    dona.New();
    TBrioECFAliquota* segunda = dona.New();
    vista.Add(segunda);
    EXPECT_EQ(segunda->Sequencia, 2);  // the owning list's numbering stays
    vista.Clear();
    EXPECT_EQ(dona[1]->Sequencia, 2);  // still alive
    EXPECT_THROW(dona.Objects(2), rtl::EListError);
}

TEST(BrioECFTabelas, FormasDeTexto) {
    TBrioECFAliquota a;
    a.Sequencia = 1;
    a.Indice = "01";
    a.Aliquota = 18;
    // The total is written with two decimals, 10.456 giving 10,46, while the rate keeps just the
    // digits it needs, 18 or 7,5.
    a.Total = 10.456;
    EXPECT_EQ(a.AsString(), "1|01|18|T|10,46|");
    a.Aliquota = 7.5;
    EXPECT_EQ(a.AsString(), "1|01|7,5|T|10,46|");

    TBrioECFTotalizadorNaoTributado t;
    t.Indice = "FS1";
    t.SetTipo('S');
    // As a double, 2.005 lies slightly below the half. Rounding the stored value plainly would
    // print 2,00, so the expected 2,01 needs a rounding that tolerates the binary error.
    t.Total = 2.005;
    EXPECT_EQ(t.AsString(), "FS1|S|2,01|");

    TBrioECFFormaPagamento f;
    f.Indice = "01";
    f.Descricao = "DINHEIRO";
    f.Total = 100;
    f.Data = rtl::EncodeDate(2016, 12, 31);
    f.TipoDoc = "CF";
    EXPECT_EQ(f.AsString(), "01|DINHEIRO|-1|100|31/12/2016|CF|");
    f.PermiteVinculado = false;
    // A time part adds the hours to the text, while a date alone prints as the day. The flag is
    // written as -1 for true and 0 for false.
    f.Data = rtl::EncodeDateTime(2016, 12, 31, 10, 5, 0, 0);
    EXPECT_EQ(f.AsString(), "01|DINHEIRO|0|100|31/12/2016 10:05:00|CF|");

    TBrioECFComprovanteNaoFiscal c;
    c.Indice = "02";
    c.Descricao = "SANGRIA";
    c.FormaPagamento = "01";
    c.Total = 0.1;
    c.Contador = 4;
    EXPECT_EQ(c.AsString(), "02|SANGRIA|-1|01|0,1|4|");

    TBrioECFRelatorioGerencial r;
    r.Indice = "03";
    r.Descricao = "TEF";
    r.Contador = 12;
    EXPECT_EQ(r.AsString(), "03|TEF|12");  // no closing bar
}

TEST(BrioECFTabelas, LeituraDasFormasDeTexto) {
    TBrioECFAliquota a;
    a.SetAsString("2|03|12,5|s|7,25|");
    EXPECT_EQ(a.Sequencia, 2);
    EXPECT_EQ(a.Indice, "03");
    EXPECT_DOUBLE_EQ(a.Aliquota, 12.5);
    EXPECT_EQ(a.Tipo(), 'S');
    EXPECT_DOUBLE_EQ(a.Total, 7.25);

    // A bad number or type raises and leaves the record as it was.
    EXPECT_THROW(a.SetAsString("3|04|doze|T|1|"), rtl::EConvertError);
    EXPECT_EQ(Mensagem([&] { a.SetAsString("3|04|12|X|1|"); }), kMsgTipo);
    // An empty type field is refused when read, although SetTipo turns a blank into 'T'.
    EXPECT_EQ(Mensagem([&] { a.SetAsString("3|04|12||1|"); }), kMsgTipo);
    // The refused texts had a valid sequence 3 and index 04 ahead of the bad field, so the reader
    // must check number and type before it stores those two.
    EXPECT_EQ(a.AsString(), "2|03|12,5|S|7,25|");

    TBrioECFFormaPagamento f;
    f.Indice = "01";
    f.TipoDoc = "CF";
    f.SetAsString("05|CARTAO");  // two fields: nothing changes
    EXPECT_EQ(f.Indice, "01");
    f.SetAsString("05|CARTAO|false|12,3|02/01/2017|RG|");
    EXPECT_EQ(f.Indice, "05");
    EXPECT_FALSE(f.PermiteVinculado);
    EXPECT_DOUBLE_EQ(f.Total, 12.3);
    EXPECT_DOUBLE_EQ(f.Data, rtl::EncodeDate(2017, 1, 2));
    EXPECT_EQ(f.TipoDoc, "RG");
    f.SetAsString("05|CARTAO|TRUE|1|02/01/2017||");
    EXPECT_TRUE(f.PermiteVinculado);

    TBrioECFComprovanteNaoFiscal c;
    c.SetAsString("07|SUPRIMENTO|0|02|3|9|");
    EXPECT_FALSE(c.PermiteVinculado);
    EXPECT_EQ(c.FormaPagamento, "02");
    EXPECT_EQ(c.Contador, 9);

    TBrioECFRelatorioGerencial r;
    r.SetAsString("04|GERAL|5");
    EXPECT_EQ(r.Contador, 5);
    TBrioECFTotalizadorNaoTributado t;
    t.SetAsString("N1|T|3,5|");
    EXPECT_EQ(t.Indice, "N1");
    EXPECT_DOUBLE_EQ(t.Total, 3.5);
}

TEST(BrioECFTabelas, AssignDaFormaDePagamentoDeixaTipoDoc) {
    TBrioECFFormaPagamento origem, destino;
    origem.Indice = "01";
    origem.Descricao = "DINHEIRO";
    origem.PermiteVinculado = false;
    origem.Total = 5;
    origem.Data = 3;
    origem.TipoDoc = "CF";
    destino.TipoDoc = "RG";
    // Assign leaves TipoDoc alone, so a caller that needs the document type as well has to copy it
    // separately.
    destino.Assign(origem);
    EXPECT_EQ(destino.Descricao, "DINHEIRO");
    EXPECT_FALSE(destino.PermiteVinculado);
    EXPECT_DOUBLE_EQ(destino.Data, 3);
    EXPECT_EQ(destino.TipoDoc, "RG");
}

TEST(BrioECFTabelas, OrdenarPorDataEDescricao) {
    TBrioECFFormasPagamento lista;
    auto nova = [&](int dia, const char* descricao) {
        auto* f = lista.New();
        f->Data = rtl::EncodeDate(2017, 1, dia);
        f->Descricao = descricao;
    };
    // The entries go in out of order. The date decides before the description does: the one of day
    // 3 ends last although "a" sorts ahead of "b".
    nova(3, "a");
    nova(2, "b");
    nova(2, "A");
    lista.Ordenar();
    EXPECT_EQ(lista[0]->Descricao, "A");
    EXPECT_EQ(lista[1]->Descricao, "b");
    EXPECT_EQ(lista[2]->Descricao, "a");
}

TEST(BrioECFTabelas, Consumidor) {
    TBrioECFConsumidor c;
    EXPECT_FALSE(c.Atribuido());
    EXPECT_TRUE(c.Enviado());
    // Blanks count as a missing document, and both refusals come before any buyer data is stored.
    EXPECT_EQ(Mensagem([&] { c.AtribuiConsumidor("  ", "Fulano", ""); }), "CPF/CNPJ Não informado");
    EXPECT_EQ(Mensagem([&] { c.AtribuiConsumidor("123", "", "Rua A"); }),
              "Para informar o Endereço é necessário informar o Nome");
    EXPECT_FALSE(c.Atribuido());

    c.AtribuiConsumidor(" 12345678909 ", "  Fulano de Tal ", "");
    EXPECT_EQ(c.Documento(), "12345678909");
    EXPECT_EQ(c.Nome(), "Fulano de Tal");
    EXPECT_TRUE(c.Atribuido());
    EXPECT_FALSE(c.Enviado());
    c.SetEnviado(true);
    EXPECT_TRUE(c.Enviado());

    c.Zera();
    EXPECT_FALSE(c.Atribuido());
    EXPECT_TRUE(c.Enviado());
}

TEST(BrioECFTabelas, CamposDeResposta) {
    TBrioInformacoes r;
    r.AddField("COO", "001234");
    r.AddField("ValorLiquido", "1.234,50");
    EXPECT_EQ(r.Fields("coo").AsInteger(), 1234);
    // Digits without a separator are read as a float with the last two as decimals, so 001234
    // gives 12.34. Text with a comma is taken as written, the dot being the thousands separator.
    EXPECT_DOUBLE_EQ(r.Fields("COO").AsFloat(), 12.34);
    EXPECT_DOUBLE_EQ(r.Fields("valorliquido").AsFloat(), 1234.50);
    r.AddField("coo", "7");  // same name: replaced
    EXPECT_EQ(r.Count(), 2);
    EXPECT_EQ(r.Fields("COO").AsString(), "7");
    // Fields raises for an unknown name while FindField returns null, so a caller of FindField
    // must test the result.
    EXPECT_EQ(Mensagem([&] { r.Fields("CCF"); }), "Campo \"CCF\" não encontrado.");
    r.Clear();
    EXPECT_EQ(r.FindField("COO"), nullptr);
}
