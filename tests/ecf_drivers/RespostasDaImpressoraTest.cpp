// Replies a printer (or a noisy line) can send that no decoding may trust: numbers too long for
// 64 bits, rates written with an exponent, register replies cut short. Each becomes the
// component's own error, never a stray standard exception.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ecf/BrioECFDadosRZ.h"
#include "ecf/BrioECFErro.h"
#include "ecf_drivers/BrioECFCampos.h"
#include "ecf_drivers/BrioECFICash.h"
#include "ecf_drivers/BrioECFQuattroProtocolo.h"
#include "ecf_drivers/BrioECFSchalterProtocolo.h"
#include "platform/rtl/Files.h"
#include "sim/ICashSim.h"
#include "tests/ecf_drivers/ComponenteSimulado.h"
#include "tests/support/Excecoes.h"

namespace {

using namespace ecf;
using testsupport::Erro;

std::string Corpus(const std::string& nome) {
    return rtl::ReadFileBytes(std::string(QUENDOR_SOURCE_DIR) + "/tests/fuzz/corpus/" + nome);
}

std::string DadosDaReducao(double Aliquota) {
    TBrioECFDadosRZ dados;
    auto a = std::make_unique<TBrioECFAliquota>();
    a->Indice = "01";
    a->Aliquota = Aliquota;
    dados.AdicionaAliquota(std::move(a));
    return dados.MontaDadosReducaoZ();
}

TEST(RespostasDaImpressora, NumerosDeCentavosAlemDeSessentaEQuatroBits) {
    EXPECT_DOUBLE_EQ(campos::Centesimos("922337203685477580"), 9223372036854775.80);
    EXPECT_DOUBLE_EQ(campos::Centesimos("00000000000000000000001234"), 12.34);
    EXPECT_DOUBLE_EQ(campos::Centesimos("12A4"), 0);
    // The input the fuzzer found: the reply as the ICash driver reads its grand total.
    const std::string f1 = Corpus("ecf_icash/resposta_19_digitos");
    ASSERT_EQ(f1, "9564564463434463434");
    EXPECT_EQ(Erro<EBrioECFErro>([&] { campos::Centesimos(f1); }),
              "Resposta do ECF inválida\r\nNúmero fora da faixa: 9564564463434463434");
    EXPECT_EQ(campos::Inteiro("9223372036854775807"), INT64_MAX);
    EXPECT_EQ(Erro<EBrioECFErro>([&] { campos::Inteiro("9223372036854775808"); }),
              "Resposta do ECF inválida\r\nNúmero fora da faixa: 9223372036854775808");
}

TEST(RespostasDaImpressora, AliquotaComExpoenteNaoChegaAosDadosDaReducao) {
    // The fuzzer's input: parameter byte "+" places the rate field at "1E38" (1E40 hundredths).
    const std::string f2 = Corpus("ecf_schalter/aliquota_com_expoente");
    ASSERT_EQ(f2, "+<q81E38");
    const std::string campo = f2.substr(1).substr(static_cast<unsigned char>(f2[0]) % f2.size());
    ASSERT_EQ(campo, "1E38");
    EXPECT_EQ(Erro<EBrioECFErro>([&] { DadosDaReducao(schalter::Decimal(campo)); }),
              "Resposta do ECF inválida\r\nNúmero fora da faixa: 1E38");
    const char* const recusados[] = {"81E38", "1e302", "-1E5", "5E-1"};
    for (const char* t : recusados) {
        SCOPED_TRACE(t);
        EXPECT_EQ(Erro<EBrioECFErro>([&] { schalter::Decimal(t); }).rfind("Resposta do ECF inválida", 0), 0u);
        EXPECT_EQ(Erro<EBrioECFErro>([&] { schalter::Numero(t); }).rfind("Resposta do ECF inválida", 0), 0u);
    }
    EXPECT_DOUBLE_EQ(schalter::Decimal("18,00"), 18.0);
    EXPECT_DOUBLE_EQ(schalter::Numero("1.234,56"), 1234.56);
    EXPECT_DOUBLE_EQ(schalter::Decimal("ABC"), 0);
    // Whatever the driver, the Z data refuse a rate no printer holds.
    EXPECT_NE(DadosDaReducao(18).find("01T1800"), std::string::npos);
    EXPECT_EQ(Erro<EBrioECFErro>([&] { DadosDaReducao(8.1e39); }).rfind("Alíquota inválida", 0), 0u);
}

TEST(RespostasDaImpressora, RegistroDoQuattroCortado) {
    const std::string f3 = Corpus("ecf_quattro/registro_curto");
    ASSERT_EQ(f3, std::string("\0.+0", 4));
    const struct {
        const char* resposta;
        const char* numero;
        const char* valor;
    } casos[] = {{".+0", "0", ""},          {".+09", "09", ""},        {".+09000123}", "09", "000123"},
                 {".+09}", "09", ""},       {".+08000123}", "09", ""}, {".+0912", "0", "12"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.resposta);
        EXPECT_EQ(quattro::ValorRegistro(c.resposta, c.numero), c.valor);
    }
}

class ICash : public testsupport::ComponenteSimulado<sim::TICashSim, TBrioECFICash> {
public:
    ICash() : ComponenteSimulado((RegistraDriverICash(), ecfICash), {}, true) {}
};

// Through the driver on its simulated printer: an amount register of 19 digits.
TEST(RespostasDaImpressora, TotalDoICashComDigitosDemais) {
    ICash c;
    c.Impressora.SetRegistro("67009", "9564564463434463434");
    EXPECT_EQ(Erro<EBrioECFErro>([&] { c->GrandeTotal(); }),
              "Resposta do ECF inválida\r\nNúmero fora da faixa: 9564564463434463434");
    c.Impressora.SetRegistro("67009", "000000000000123456");
    EXPECT_DOUBLE_EQ(c->GrandeTotal(), 1234.56);
}

}  // namespace
