-- The EFD-Contribuições file: the item tax tables of the back office read
-- by its generator (purchase items by entry, sale items by exit), which
-- tell whether a document carries ICMS substitution or IPI.

create table ENTPROD (
  ID INTEGER NOT NULL,
  CD_ENTRADA INTEGER NOT NULL,
  CD_PRODUTO INTEGER,
  SITUACAO_TRIBUTARIA_ICMS VARCHAR(3),
  VAL_BASE_ICMS_SUB DOUBLE PRECISION DEFAULT 0,
  VAL_IPI DOUBLE PRECISION DEFAULT 0,
  constraint pk_entprod primary key (id)
);
create index ix_entprod_entrada on ENTPROD (CD_ENTRADA);

create table SAIPROD (
  ID INTEGER NOT NULL,
  CD_SAIDA INTEGER NOT NULL,
  CD_PRODUTO INTEGER,
  SITUACAO_TRIBUTARIA_ICMS VARCHAR(3),
  VAL_BASE_ICMS_SUB DOUBLE PRECISION DEFAULT 0,
  VAL_IPI DOUBLE PRECISION DEFAULT 0,
  constraint pk_saiprod primary key (id)
);
create index ix_saiprod_saida on SAIPROD (CD_SAIDA);

create generator ENTPROD_ID;
create generator SAIPROD_ID;
