#pragma once
// Routines of the second controller (ControlTech32.dll): its nozzle numbers,
// read once per process from the controller's configuration, and the number
// formatting of its texts and command files.
#include <string>
#include <vector>

class TControlTech32;

void MostraAguarde(const std::string& Texto);
void FechaAguarde();
// The nozzle numbers of the controller's positions; read on the first call
// and kept for the life of the process.
const std::vector<int>& RetornaBicosConcentrador(TControlTech32& Concentrador);
// Forgets the numbers read (a test's fresh controller).
void LimpaBicosConcentrador();
std::string FormataBico(int n);
std::string FormataNumero(int Largura, int Decimais, double Valor);
std::string FormataValorDecimais(int Decimais, double Valor);
