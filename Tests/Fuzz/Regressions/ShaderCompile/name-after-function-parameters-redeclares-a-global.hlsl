cbuffer C{uint a=-1e30;};float4 main():S_V:SV_Tarreturn a;}
