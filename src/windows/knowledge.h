// Knowledge.
#pragma once

void load_knowledge_list();
