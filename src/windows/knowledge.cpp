#include "windows/knowledge.h"

void load_knowledge_list() {}
