// Text aliases from "alias.ini".
#pragma once

void load_alias_ini();
