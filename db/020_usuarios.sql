-- Users, profiles, their permissions and the registered menu items.

create table USUARIOS (
  ID INTEGER NOT NULL,
  USUARIO VARCHAR(20) NOT NULL,
  SENHA VARCHAR(20),
  ATIVO CHAR(1) NOT NULL,
  TIPO_USUARIO INTEGER NOT NULL,
  NOME_USUAIO VARCHAR(30),
  ID_PERFIL INTEGER NOT NULL,
  NUM_CHAVE INTEGER,
  ID_FUNC INTEGER,
  FUNCAO VARCHAR(25),
  constraint pk_usuarios primary key (id)
);

create table USUARIOS_PERFIL (
  ID INTEGER NOT NULL,
  DESCRICAO VARCHAR(20),
  ATIVO CHAR(1) NOT NULL,
  constraint pk_usuarios_perfil primary key (id)
);

create table USUARIOS_PERMISSOES (
  ID INTEGER NOT NULL,
  ID_PERFIL INTEGER NOT NULL,
  PERMITE CHAR(1),
  MENUITEM VARCHAR(50),
  DESCRICAO VARCHAR(50),
  NOME_APP VARCHAR(30),
  constraint pk_usuarios_permissoes primary key (id)
);
create index ix_usuarios_permissoes_perfil on USUARIOS_PERMISSOES (ID_PERFIL, MENUITEM);

create table USUARIOS_ITENS (
  ID INTEGER NOT NULL,
  DESCRICAO VARCHAR(50),
  NOME VARCHAR(50),
  NOME_APP VARCHAR(30) NOT NULL,
  NIVEL INTEGER NOT NULL,
  constraint pk_usuarios_itens primary key (id)
);
