-- The tax-code and country tables of the shared data base, kept by the back
-- office: CFOP, the ICMS situation (origin + table B), the Simples Nacional
-- situation, the BACEN country codes and the CNAE classification.

create table CFOP (
  CFCOD VARCHAR(4) NOT NULL,
  CFNOME VARCHAR(250),
  CFNOTA BLOB SUB_TYPE TEXT,
  constraint pk_cfop primary key (cfcod)
);

create table CST (
  CODIGO VARCHAR(3) NOT NULL,
  DESCRICAO VARCHAR(100),
  constraint pk_cst primary key (codigo)
);

create table CSOSN (
  CODIGO VARCHAR(3) NOT NULL,
  DESCRICAO VARCHAR(100),
  constraint pk_csosn primary key (codigo)
);

create table COD_PAIS (
  COD_PAIS VARCHAR(4) NOT NULL,
  PAIS VARCHAR(30),
  DDI VARCHAR(3),
  constraint pk_cod_pais primary key (cod_pais)
);

create table CNAE (
  SECAO VARCHAR(1),
  DIVISAO VARCHAR(2),
  GRUPO VARCHAR(4),
  CLASSE VARCHAR(7),
  SUBCLASSE VARCHAR(9) NOT NULL,
  DENOMINACAO VARCHAR(200),
  constraint pk_cnae primary key (subclasse)
);
