#pragma once
// TDmRelatorios: the reports data module of the till, created once at
// start-up after the products module and before the Brio components.
class TDmRelatorios {
public:
    TDmRelatorios();
    ~TDmRelatorios();
    TDmRelatorios(const TDmRelatorios&) = delete;
    TDmRelatorios& operator=(const TDmRelatorios&) = delete;
};

// The instance the program creates seventh.
extern TDmRelatorios* DmRelatorios;
