if (a) b(); else if (c) d(); else { e(); }
if (x) {} else {}
if (c) x = 1;
