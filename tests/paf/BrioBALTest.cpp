// The weight in a scale's reply: what it reads, what is no weight, and a weight too large
// for any number, refused with the component's own error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "paf/BrioBAL.h"
#include "platform/rtl/SysUtils.h"

namespace {

std::string Resposta(const std::string& campo) { return std::string("\x02") + campo + "\x03"; }

TEST(BrioBAL, PesoDaResposta) {
    struct Caso {
        std::string resposta;
        bool temPeso;
        double peso;
    };
    const std::vector<Caso> casos = {
        {Resposta("01250"), true, 1.25},
        {Resposta("1,250"), true, 1.25},
        {Resposta(" 2.5 "), true, 2.5},
        {"\x01" + Resposta("00300"), true, 0.3},
        {Resposta("IIIII"), false, 0},
        {Resposta("1.2.3"), false, 0},
        {Resposta(""), false, 0},
        {"01250", false, 0},
        {Resposta("999999999999999999"), true, 999999999999999.999},  // 18 digits still fit
        {Resposta("0." + std::string(400, '0') + "1"), true, 0},  // below any number: nothing on it
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.resposta.substr(0, 30));
        double peso = -1;
        EXPECT_EQ(paf::TBrioBAL::InterpretaResposta(paf::balToledo, c.resposta, peso), c.temPeso);
        if (c.temPeso) {
            EXPECT_DOUBLE_EQ(peso, c.peso);
        }
    }
}

TEST(BrioBAL, PesoAlemDeQualquerNumeroEErroDoComponente) {
    for (const std::string& campo :
         {std::string(19, '9'), std::string(20, '9'), std::string(400, '9') + ".5", "1" + std::string(399, '0') + ",0"}) {
        SCOPED_TRACE(campo.substr(0, 30));
        double peso = -1;
        try {
            paf::TBrioBAL::InterpretaResposta(paf::balToledo, "\x01" + Resposta(campo), peso);
            ADD_FAILURE() << "aceito";
        } catch (const rtl::Exception& e) {
            EXPECT_STREQ(e.what(), "Peso da balança fora da faixa");
        } catch (const std::exception& e) {
            ADD_FAILURE() << "outro erro: " << e.what();
        }
        EXPECT_EQ(peso, -1);
    }
}

}  // namespace
