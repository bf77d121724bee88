// The variable accessors of the C API: each forwards to the task's variable
// store.  Unlike the task functions they do not check the task's magic word;
// a null handle or a task without a store gives the failure value.  A missing name goes through
// the store's FindVar, whose error handler ends a running task by raising
// its end signal, which passes through to the host as the task functions
// document.
#include "kavrel.h"
#include "kernel/task.h"
#include "vars/var_table.h"

using kavrel::vars::VarTable;

namespace {
VarTable* StoreOf(KavrelTask* task) {
  kavrel::kernel::Task* t = kavrel::kernel::FromHandle(task);
  return t ? t->vars : nullptr;
}
}  // namespace

extern "C" {

KAVREL_API void* KAVREL_CALL KavrelFindVar(KavrelTask* task, const char* name) {
  VarTable* vars = StoreOf(task);
  return vars ? vars->FindVar(name) : nullptr;
}

KAVREL_API void* KAVREL_CALL KavrelFindVarNoErr(KavrelTask* task, const char* name) {
  VarTable* vars = StoreOf(task);
  return vars ? vars->FindVarNoErr(name) : nullptr;
}

KAVREL_API int32_t KAVREL_CALL KavrelGetVal(KavrelTask* task, const char* name) {
  VarTable* vars = StoreOf(task);
  return vars ? vars->GetVal(name) : 0;
}

KAVREL_API double KAVREL_CALL KavrelGetFloat(KavrelTask* task, const char* name) {
  VarTable* vars = StoreOf(task);
  return vars ? vars->GetFloat(name) : 0.0;
}

KAVREL_API char* KAVREL_CALL KavrelGetString(KavrelTask* task, const char* name, char* buffer) {
  VarTable* vars = StoreOf(task);
  return vars ? vars->GetString(name, buffer) : nullptr;
}

KAVREL_API int32_t KAVREL_CALL KavrelSetVal(KavrelTask* task, const char* name, int32_t value) {
  VarTable* vars = StoreOf(task);
  return vars ? vars->SetVal(name, value) : 0;
}

KAVREL_API double KAVREL_CALL KavrelSetFloat(KavrelTask* task, const char* name, double value) {
  VarTable* vars = StoreOf(task);
  return vars ? vars->SetFloat(name, value) : 0.0;
}

KAVREL_API char* KAVREL_CALL KavrelSetString(KavrelTask* task, const char* name, const char* text) {
  VarTable* vars = StoreOf(task);
  return vars ? vars->SetString(name, text) : nullptr;
}

}  // extern "C"
