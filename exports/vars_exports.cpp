// The variable accessors of the C API: each forwards to the task's variable
// store.  Unlike the task functions they do not check the task's magic word;
// a null handle, a task without a store or an ended task gives the failure
// value.  A missing name goes through the store's FindVar, whose error
// handler ends the task by raising its end signal: the accessor catches it,
// marks the task as ended and returns its failure value.
#include "exports/boundary.h"
#include "kavrel.h"
#include "kernel/task.h"
#include "vars/var_table.h"

using kavrel::exports::Guarded;
using kavrel::kernel::Task;
using kavrel::vars::VarTable;

namespace {

VarTable* StoreOf(Task* t) { return t && !kavrel::exports::HasEnded(t) ? t->vars : nullptr; }

// Runs the accessor on the task's store, or gives failure without one.
template <class Result, class Access>
Result WithStore(KavrelTask* handle, Result failure, Access&& access) {
  Task* task = kavrel::kernel::FromHandle(handle);
  VarTable* vars = StoreOf(task);
  if (!vars) return failure;
  return Guarded(task, failure, [&] { return access(*vars); });
}

}  // namespace

extern "C" {

// ---------------------------------------------------------------------------
// KavrelFindVar, KavrelFindVarNoErr: the address of a value
// ---------------------------------------------------------------------------

KAVREL_API void* KAVREL_CALL KavrelFindVar(KavrelTask* task, const char* name) {
  return WithStore(task, static_cast<void*>(nullptr), [&](VarTable& v) { return v.FindVar(name); });
}

KAVREL_API void* KAVREL_CALL KavrelFindVarNoErr(KavrelTask* task, const char* name) {
  return WithStore(task, static_cast<void*>(nullptr), [&](VarTable& v) { return v.FindVarNoErr(name); });
}

// ---------------------------------------------------------------------------
// KavrelGetVal, KavrelGetFloat, KavrelGetString: reading a value
// ---------------------------------------------------------------------------

KAVREL_API int32_t KAVREL_CALL KavrelGetVal(KavrelTask* task, const char* name) {
  return WithStore(task, int32_t{0}, [&](VarTable& v) { return v.GetVal(name); });
}

KAVREL_API double KAVREL_CALL KavrelGetFloat(KavrelTask* task, const char* name) {
  return WithStore(task, 0.0, [&](VarTable& v) { return v.GetFloat(name); });
}

KAVREL_API char* KAVREL_CALL KavrelGetString(KavrelTask* task, const char* name, char* buffer) {
  return WithStore(task, static_cast<char*>(nullptr), [&](VarTable& v) { return v.GetString(name, buffer); });
}

// ---------------------------------------------------------------------------
// KavrelSetVal, KavrelSetFloat, KavrelSetString: storing a value
// ---------------------------------------------------------------------------

KAVREL_API int32_t KAVREL_CALL KavrelSetVal(KavrelTask* task, const char* name, int32_t value) {
  return WithStore(task, int32_t{0}, [&](VarTable& v) { return v.SetVal(name, value); });
}

KAVREL_API double KAVREL_CALL KavrelSetFloat(KavrelTask* task, const char* name, double value) {
  return WithStore(task, 0.0, [&](VarTable& v) { return v.SetFloat(name, value); });
}

KAVREL_API char* KAVREL_CALL KavrelSetString(KavrelTask* task, const char* name, const char* text) {
  return WithStore(task, static_cast<char*>(nullptr), [&](VarTable& v) { return v.SetString(name, text); });
}

}  // extern "C"
